// Where the sound lies in an MP3: the gapless information an encoder writes in
// the file's first frame (the Xing or Info tag and the LAME tag after it), and
// where that sound sits in what a decoder gives back.
//
//   Mp3Gapless info;
//   if (read_mp3_gapless(bytes, size, info)) {
//     Mp3Span span;
//     if (find_mp3_sound(info, decodedSamples, info.sampleRate, span))
//       ...keep samples [span.start, span.start + span.length) of every channel...
//   }
//
// An encoder puts `encoderDelay` samples in front of the sound and pads its end
// to a whole frame; every decoder adds the synthesis filter's own delay of 529
// samples; and a decoder that does not know the tag decodes the tag's own frame
// as a frame of silence. A loop decoded that way has silence at every turn, and
// a short effect starts late. Counts are samples per channel. Reads only the
// bytes it is given and trusts none of them: a file without a LAME tag, or one
// whose tag fails its checksum, gives false.
#pragma once

#include <cstddef>
#include <cstdint>

struct Mp3Gapless {
  int32_t sampleRate;      // Hz
  int32_t channels;        // 1 or 2
  int32_t frameSamples;    // samples in one frame: 1152 (MPEG-1) or 576 (MPEG-2 and 2.5)
  int64_t audioFrames;     // frames of sound, after the tag's own frame
  int32_t encoderDelay;    // samples the encoder put before the sound
  int32_t encoderPadding;  // samples the encoder put after it, up to the last frame's end
};

// Reads the gapless information from the first frame (after an ID3v2 tag, if
// any) of an MPEG layer III file held in `bytes`. False when there is none.
bool read_mp3_gapless(const uint8_t* bytes, size_t size, Mp3Gapless& info);

// The sound's length in samples: every frame, less the delay and the padding.
int64_t mp3_sound_samples(const Mp3Gapless& info);

// A decoder's extra delay in samples, the same in every standard decoder.
const int32_t MP3_DECODER_DELAY = 529;

struct Mp3Span {
  int64_t start;   // first sample of the sound
  int64_t length;  // samples of sound
};

// Where the sound is in `decodedSamples` samples that a decoder gave at
// `decodedRate` Hz (the file's rate, or the rate the mixer converted to). True,
// with the span, when the count shows the decoder kept the encoder's delay and
// padding (with or without the tag's own frame); false when it removed them
// already, or when the count matches no layout this knows (the caller then
// keeps what it has).
bool find_mp3_sound(const Mp3Gapless& info, int64_t decodedSamples, int32_t decodedRate, Mp3Span& span);
