// Animated GIF encoder: turns RGBA frames of one fixed size into a looping GIF89a in memory.
//
//   GifEncoder encoder = {};                       // zero-filled: holds nothing
//   if (start_gif(encoder, 640, 360)) {
//       add_gif_frame(encoder, pixels, 4, 15, rowBytes);   // once per captured frame
//   }
//   GifBytes bytes = finish_gif(encoder);          // releases the encoder
//   fwrite(bytes.data, 1, bytes.count, file);      // writing the file is the caller's job
//   free_gif_bytes(bytes);
//
// Contract:
// - Pixels are 4 bytes each in memory order red, green, blue, alpha; the first pixel is
//   the top-left one; row y starts rowBytes × y bytes after it (rowBytes ≥ width × 4, so
//   padding between rows is fine). Alpha is read but ignored: every pixel counts as opaque.
// - Every frame gets its own colour table of at most 255 colours plus index 0, which is
//   transparent and marks pixels whose colour did not change since the previous frame
//   (frames are never disposed, so the previous picture shows through).
// - Colours are found by cutting each channel to a few bits (at most maxDepth bits in
//   total, 1 … 16; red, green and blue share them with green first) with a 4 × 4 ordered
//   dither; a frame with more than 255 colours is cut one bit further until it fits.
// - delay is the frame's display time in hundredths of a second (0 … 65535; it is stored
//   in 16 bits). The animation loops forever.
// - Encoding makes bytes in memory only: frames are kept as encoded pieces until
//   finish_gif joins them. The bytes of finish_gif belong to the caller.
// Limits: width and height 1 … 65535. Memory held while recording: a 2 MiB code table,
// two key arrays and a code buffer (9.5 bytes per pixel in all), and every encoded frame.
// Failures: any failed call leaves the encoder holding nothing; later frames are refused
// and finish_gif returns empty bytes.
#pragma once

#include <cstdint>

struct GifPiece;
struct GifScratch;

// One quantized frame.
struct KeyedFrame {
  uint32_t* keys;   // width × height colour keys, row by row: red lowest, then green, then blue
  int32_t depth;    // total bits per key, 1 … 16 (0 before the first frame)
  int32_t colors;   // distinct keys in the frame, 1 … 255
  int32_t redBits;  // bits per channel in the key; they add up to depth
  int32_t greenBits;
  int32_t blueBits;
};

// One recording. Owned by the caller; zero-filled it holds nothing.
struct GifEncoder {
  KeyedFrame previous;   // the last frame added (all zero before the first frame)
  KeyedFrame current;    // the frame being encoded; swapped with previous after each frame
  uint16_t* codeTable;   // LZW dictionary: 4096 codes × up to 256 palette entries (2 MiB)
  GifPiece* firstPiece;  // header piece; null when not started or after a failure
  GifPiece* lastPiece;   // the most recently added frame's piece
  GifScratch* scratch;   // per-recording work space: channel lookup tables, code buffer
  int32_t width;         // frame size in pixels, fixed by start_gif
  int32_t height;
};

// A finished file. Release with free_gif_bytes.
struct GifBytes {
  uint8_t* data;  // null when empty
  int64_t count;  // bytes
};

// Prepares the encoder for width × height frames. False when a size is outside 1 … 65535
// or an allocation fails; the encoder then holds nothing.
bool start_gif(GifEncoder& encoder, int32_t width, int32_t height);

// Encodes one frame. False when the encoder holds nothing, pixels is null, rowBytes is
// below width × 4, or an allocation fails; except in the first case the encoder is then
// released and holds nothing.
bool add_gif_frame(GifEncoder& encoder, const uint8_t* pixels, int32_t delay, int32_t maxDepth, int32_t rowBytes);

// Joins the pieces into the finished file and releases the encoder. Empty bytes when the
// encoder holds nothing or the result cannot be allocated.
GifBytes finish_gif(GifEncoder& encoder);

// Releases the bytes of finish_gif, if any, and empties the record.
void free_gif_bytes(GifBytes& bytes);
