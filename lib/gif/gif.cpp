// Animated GIF encoder: adaptive-depth dithered palettes, frame differencing, LZW.
#include "gif.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// One encoded part of the file: the header, or one frame. Its bytes follow the record.
struct GifPiece {
  GifPiece* next;
  int64_t count;  // bytes after the record
};

static const int32_t maxCodes = 4096;  // LZW codes are at most 12 bits
static const int32_t maxPaletteEntries = 256;
static const uint16_t emptyEntry = 0xFFFF;  // dictionary slot holding no code (top bit set)

// Work space kept for the whole recording so that a frame allocates only its piece.
struct GifScratch {
  // Key bits of one channel byte at one dither position (row × 4 + column), for the
  // depth in tableDepth: one lookup per channel instead of a multiply, add and shifts.
  uint16_t channelKeys[3][16][256];
  int32_t tableDepth;                        // 0 before the tables are first built
  uint8_t paletteIndex[1 << 16];             // key → palette index; 0 marks a key not seen
  uint16_t distinctKeys[maxPaletteEntries];  // keys seen in this try, in order of discovery
  uint32_t enteredSlots[maxCodes];           // dictionary slots filled since the last reset
  uint16_t zeroRunCodes[maxCodes + 1];       // code of the string of n zeros, n = 1 … longest
  uint8_t* codeBytes;                        // packed LZW codes of one frame
};

// 4 × 4 ordered dither, scaled by 4096 into the 16-bit range of a widened channel.
static const int32_t bayer4[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

static int32_t red_bits(int32_t depth) { return (depth + 1) / 3; }
static int32_t green_bits(int32_t depth) { return (depth + 2) / 3; }
static int32_t blue_bits(int32_t depth) { return depth / 3; }

// Scales a byte so that adding a dither threshold below 65536 >> n never carries it into the
// next n-bit step unless it is close to it; white stays white at every threshold.
static uint32_t channel_multiplier(int32_t bits) {
  float top = float(255 - ((1 << (8 - bits)) - 1));
  return uint32_t(top / 255.0f * 257.0f);
}

// Widens an n-bit channel value to a byte by repeating its bit pattern.
static uint8_t widen_channel(uint32_t q, int32_t bits) {
  if (bits == 0) return 0;
  uint32_t x = (q << (8 - bits)) & 0xFF;
  return uint8_t(x | x >> bits | x >> (2 * bits) | x >> (3 * bits));
}

static int32_t bit_count(uint32_t value) {
  int32_t bits = 0;
  while (value >> bits) ++bits;
  return bits;
}

static void build_channel_keys(GifScratch& scratch, int32_t depth) {
  int32_t bits[3] = {red_bits(depth), green_bits(depth), blue_bits(depth)};
  int32_t shifts[3] = {0, bits[0], bits[0] + bits[1]};
  for (int32_t channel = 0; channel < 3; ++channel) {
    int32_t n = bits[channel];
    uint32_t m = channel_multiplier(n);
    for (int32_t position = 0; position < 16; ++position) {
      uint32_t threshold = uint32_t(bayer4[position]) * 4096;
      for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t v = std::min<uint32_t>(65535, byte * m + (threshold >> n));
        scratch.channelKeys[channel][position][byte] = uint16_t((v >> (16 - n)) << shifts[channel]);
      }
    }
  }
  scratch.tableDepth = depth;
}

static void release_encoder(GifEncoder& encoder) {
  for (GifPiece* piece = encoder.firstPiece; piece;) {
    GifPiece* next = piece->next;
    free(piece);
    piece = next;
  }
  free(encoder.previous.keys);
  free(encoder.current.keys);
  free(encoder.codeTable);
  if (encoder.scratch) free(encoder.scratch->codeBytes);
  free(encoder.scratch);
  encoder = GifEncoder{};
}

static uint8_t* piece_bytes(GifPiece* piece) { return reinterpret_cast<uint8_t*>(piece + 1); }

static GifPiece* allocate_piece(int64_t count) {
  GifPiece* piece = static_cast<GifPiece*>(malloc(sizeof(GifPiece) + size_t(count)));
  if (piece) {
    piece->next = nullptr;
    piece->count = count;
  }
  return piece;
}

static uint8_t* put_u16(uint8_t* out, uint32_t value) {
  out[0] = uint8_t(value);
  out[1] = uint8_t(value >> 8);
  return out + 2;
}

bool start_gif(GifEncoder& encoder, int32_t width, int32_t height) {
  encoder = GifEncoder{};
  if (width < 1 || width > 65535 || height < 1 || height > 65535) return false;
  encoder.width = width;
  encoder.height = height;

  size_t pixelCount = size_t(width) * size_t(height);
  // Worst case of the code stream: every code stands for at least one pixel and is at
  // most 12 bits, and the narrower codes after each clear save more than the clear
  // codes cost, so 1.5 bytes per pixel plus the first clear, the end code and the
  // 4-byte stores of the packer fit in this.
  size_t codeCapacity = pixelCount * 3 / 2 + 64;
  encoder.codeTable = static_cast<uint16_t*>(malloc(size_t(maxCodes) * maxPaletteEntries * sizeof(uint16_t)));
  encoder.previous.keys = static_cast<uint32_t*>(malloc(pixelCount * sizeof(uint32_t)));
  encoder.current.keys = static_cast<uint32_t*>(malloc(pixelCount * sizeof(uint32_t)));
  encoder.scratch = static_cast<GifScratch*>(calloc(1, sizeof(GifScratch)));
  if (encoder.scratch) encoder.scratch->codeBytes = static_cast<uint8_t*>(malloc(codeCapacity));
  GifPiece* header = allocate_piece(32);
  if (!encoder.codeTable || !encoder.previous.keys || !encoder.current.keys || !encoder.scratch ||
      !encoder.scratch->codeBytes || !header) {
    free(header);
    release_encoder(encoder);
    return false;
  }
  memset(encoder.codeTable, 0xFF, size_t(maxCodes) * maxPaletteEntries * sizeof(uint16_t));

  uint8_t* out = piece_bytes(header);
  memcpy(out, "GIF89a", 6);
  out = put_u16(out + 6, uint32_t(width));
  out = put_u16(out, uint32_t(height));
  *out++ = 0x70;  // no global colour table, 8-bit colour resolution
  *out++ = 0;     // background index
  *out++ = 0;     // aspect
  static const uint8_t looping[19] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                                      'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
  memcpy(out, looping, sizeof(looping));
  encoder.firstPiece = header;
  encoder.lastPiece = header;
  return true;
}

// Rare path of the quantizer: a key seen for the first time in this try.
static inline bool note_new_key(GifScratch& scratch, uint32_t key, int32_t& colors) {
  if (colors == 255) return false;
  scratch.paletteIndex[key] = 1;
  scratch.distinctKeys[colors++] = uint16_t(key);
  return true;
}

// Quantizes the frame into keys with the lookup tables of the current depth. Returns the
// number of distinct keys, or 256 as soon as there are more than 255.
static int32_t quantize_frame(const GifEncoder& encoder, const uint8_t* pixels, int32_t rowBytes, uint32_t* keys) {
  GifScratch& scratch = *encoder.scratch;
  memset(scratch.paletteIndex, 0, size_t(1) << scratch.tableDepth);
  uint8_t* seen = scratch.paletteIndex;
  int32_t colors = 0;
  int32_t width = encoder.width;
  for (int32_t y = 0; y < encoder.height; ++y) {
    const uint8_t* row = pixels + size_t(rowBytes) * size_t(y);
    uint32_t* out = keys + size_t(width) * size_t(y);
    int32_t position = (y & 3) * 4;
    const uint16_t(*red)[256] = scratch.channelKeys[0] + position;
    const uint16_t(*green)[256] = scratch.channelKeys[1] + position;
    const uint16_t(*blue)[256] = scratch.channelKeys[2] + position;
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
      const uint8_t* p = row + size_t(x) * 4;
      uint32_t k0 = red[0][p[0]] | green[0][p[1]] | blue[0][p[2]];
      uint32_t k1 = red[1][p[4]] | green[1][p[5]] | blue[1][p[6]];
      uint32_t k2 = red[2][p[8]] | green[2][p[9]] | blue[2][p[10]];
      uint32_t k3 = red[3][p[12]] | green[3][p[13]] | blue[3][p[14]];
      out[x] = k0;
      out[x + 1] = k1;
      out[x + 2] = k2;
      out[x + 3] = k3;
      if (!(seen[k0] & seen[k1] & seen[k2] & seen[k3])) {
        if (!seen[k0] && !note_new_key(scratch, k0, colors)) return 256;
        if (!seen[k1] && !note_new_key(scratch, k1, colors)) return 256;
        if (!seen[k2] && !note_new_key(scratch, k2, colors)) return 256;
        if (!seen[k3] && !note_new_key(scratch, k3, colors)) return 256;
      }
    }
    for (; x < width; ++x) {
      const uint8_t* p = row + size_t(x) * 4;
      int32_t column = x & 3;
      uint32_t key = red[column][p[0]] | green[column][p[1]] | blue[column][p[2]];
      out[x] = key;
      if (!seen[key] && !note_new_key(scratch, key, colors)) return 256;
    }
  }
  return colors;
}

// Packs variable-width codes least significant bit first, four bytes at a time.
struct CodePacker {
  uint8_t* out;
  uint64_t bits;
  int32_t bitCount;
};

static inline void put_code(CodePacker& packer, uint32_t code, int32_t width) {
  packer.bits |= uint64_t(code) << packer.bitCount;
  packer.bitCount += width;
  if (packer.bitCount >= 32) {
    uint8_t* out = packer.out;
    out[0] = uint8_t(packer.bits);
    out[1] = uint8_t(packer.bits >> 8);
    out[2] = uint8_t(packer.bits >> 16);
    out[3] = uint8_t(packer.bits >> 24);
    packer.out = out + 4;
    packer.bits >>= 32;
    packer.bitCount -= 32;
  }
}

// Number of equal keys at the start of two arrays, at most limit.
static size_t count_equal_keys(const uint32_t* a, const uint32_t* b, size_t limit) {
  size_t n = 0;
  for (; n + 8 <= limit; n += 8) {
    uint32_t difference = 0;
    for (size_t k = n; k < n + 8; ++k) difference |= a[k] ^ b[k];
    if (difference) break;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// LZW-compresses the frame's palette indexes into scratch.codeBytes; returns the byte count.
// With differencing, a pixel whose key matches the previous frame's becomes index 0.
//
// Unchanged areas are long runs of index 0. The strings of n zeros in the dictionary are
// exactly those for n = 1 … longest, so a run that continues a string of zeros jumps to
// the code of the longer string at once instead of following the dictionary pixel by pixel;
// the codes that come out are the same.
template <bool differencing>
static size_t compress_frame(GifEncoder& encoder, int32_t tableBits) {
  GifScratch& scratch = *encoder.scratch;
  const uint32_t* keys = encoder.current.keys;
  const uint32_t* previousKeys = encoder.previous.keys;
  const uint8_t* paletteIndex = scratch.paletteIndex;
  uint16_t* table = encoder.codeTable;
  uint32_t* entered = scratch.enteredSlots;
  uint16_t* zeroRunCodes = scratch.zeroRunCodes;
  auto index_at = [&](size_t i) -> uint32_t {
    uint32_t key = keys[i];
    uint32_t index = paletteIndex[key];
    if (differencing) index = key == previousKeys[i] ? 0 : index;
    return index;
  };

  // The dictionary slot of (prefix, index) is index × 4096 + prefix: codes made close
  // together in time share cache lines, which makes this loop about a tenth faster than
  // with the slot at prefix × entries + index.
  const uint32_t clearCode = 1u << tableBits;
  const int32_t firstWidth = tableBits + 1;
  uint32_t nextCode = clearCode + 2;
  int32_t width = firstWidth;  // always the bit count of nextCode − 1
  int32_t enteredCount = 0;
  CodePacker packer = {scratch.codeBytes, 0, 0};
  put_code(packer, clearCode, width);

  size_t pixelCount = size_t(encoder.width) * size_t(encoder.height);
  uint32_t prefix = index_at(0);
  uint32_t longestZeroRun = 1;  // strings of zeros in the dictionary: 1 … this many
  zeroRunCodes[1] = 0;
  uint32_t zeroRun = prefix == 0 ? 1 : 0;  // length of prefix when it is all zeros, else 0
  for (size_t i = 1; i < pixelCount;) {
    if (differencing && zeroRun > 0) {
      size_t room = std::min<size_t>(longestZeroRun - zeroRun, pixelCount - i);
      size_t run = count_equal_keys(keys + i, previousKeys + i, room);
      if (run > 0) {
        zeroRun += uint32_t(run);
        prefix = zeroRunCodes[zeroRun];
        i += run;
        continue;
      }
    }
    uint32_t c = index_at(i++);
    uint32_t slot = c << 12 | prefix;
    uint16_t entry = table[slot];
    if (!(entry & 0x8000)) {
      prefix = entry;
      zeroRun = c == 0 && zeroRun > 0 ? zeroRun + 1 : 0;
      continue;
    }
    put_code(packer, prefix, width);
    if (nextCode < uint32_t(maxCodes)) {
      table[slot] = uint16_t(nextCode);
      entered[enteredCount++] = slot;
      if (c == 0 && zeroRun > 0) zeroRunCodes[++longestZeroRun] = uint16_t(nextCode);
      if (nextCode == 1u << width) ++width;
      ++nextCode;
    } else {
      put_code(packer, clearCode, width);
      for (int32_t e = 0; e < enteredCount; ++e) table[entered[e]] = emptyEntry;
      enteredCount = 0;
      nextCode = clearCode + 2;
      width = firstWidth;
      longestZeroRun = 1;
    }
    prefix = c;
    zeroRun = c == 0 ? 1 : 0;
  }
  put_code(packer, prefix, width);
  int32_t endWidth = std::min(12, bit_count(nextCode));
  put_code(packer, clearCode + 1, endWidth);
  for (int32_t e = 0; e < enteredCount; ++e) table[entered[e]] = emptyEntry;

  while (packer.bitCount > 0) {
    *packer.out++ = uint8_t(packer.bits);
    packer.bits >>= 8;
    packer.bitCount -= 8;
  }
  return size_t(packer.out - scratch.codeBytes);
}

bool add_gif_frame(GifEncoder& encoder, const uint8_t* pixels, int32_t delay, int32_t maxDepth, int32_t rowBytes) {
  if (!encoder.firstPiece) return false;
  // A row distance shorter than a row would read rows overlapping, or before the first pixel.
  if (!pixels || int64_t(rowBytes) < int64_t(encoder.width) * 4) {
    release_encoder(encoder);
    return false;
  }
  maxDepth = std::clamp(maxDepth, 1, 16);
  GifScratch& scratch = *encoder.scratch;
  KeyedFrame& previous = encoder.previous;
  KeyedFrame& current = encoder.current;

  int32_t depth = std::min(maxDepth, previous.depth + 160 / std::max(previous.colors, 1));
  int32_t colors;
  for (;;) {
    if (scratch.tableDepth != depth) build_channel_keys(scratch, depth);
    colors = quantize_frame(encoder, pixels, rowBytes, current.keys);
    if (colors <= 255) break;
    --depth;  // depth 1 has at most two keys, so this ends
  }
  current.depth = depth;
  current.colors = colors;
  current.redBits = red_bits(depth);
  current.greenBits = green_bits(depth);
  current.blueBits = blue_bits(depth);

  // Index 0 stays for unchanged pixels; the keys take 1 … colors in increasing order.
  uint16_t* distinct = scratch.distinctKeys;
  std::sort(distinct, distinct + colors);
  for (int32_t i = 0; i < colors; ++i) scratch.paletteIndex[distinct[i]] = uint8_t(i + 1);
  int32_t tableBits = std::max(2, bit_count(uint32_t(colors)));

  bool differencing = current.redBits == previous.redBits && current.greenBits == previous.greenBits &&
                      current.blueBits == previous.blueBits;
  size_t codeCount =
      differencing ? compress_frame<true>(encoder, tableBits) : compress_frame<false>(encoder, tableBits);

  size_t tableBytes = size_t(3) << tableBits;
  size_t blockCount = (codeCount + 254) / 255;
  int64_t pieceCount = int64_t(8 + 10 + tableBytes + 1 + codeCount + blockCount + 1);
  GifPiece* piece = allocate_piece(pieceCount);
  if (!piece) {
    release_encoder(encoder);
    return false;
  }

  uint8_t* out = piece_bytes(piece);
  // Graphic control: keep the previous picture, index 0 transparent, delay in 1/100 s.
  out[0] = 0x21;
  out[1] = 0xF9;
  out[2] = 0x04;
  out[3] = 0x05;
  out = put_u16(out + 4, uint32_t(delay) & 0xFFFF);
  out[0] = 0;
  out[1] = 0;
  out += 2;
  // Image descriptor: the whole screen, local colour table, not interlaced.
  *out++ = 0x2C;
  out = put_u16(out, 0);
  out = put_u16(out, 0);
  out = put_u16(out, uint32_t(encoder.width));
  out = put_u16(out, uint32_t(encoder.height));
  *out++ = uint8_t(0x80 + (tableBits - 1));
  memset(out, 0, tableBytes);
  for (int32_t i = 0; i < colors; ++i) {
    uint32_t key = distinct[i];
    uint8_t* colour = out + 3 * (i + 1);
    colour[0] = widen_channel(key & ((1u << current.redBits) - 1), current.redBits);
    colour[1] = widen_channel((key >> current.redBits) & ((1u << current.greenBits) - 1), current.greenBits);
    colour[2] = widen_channel(key >> (current.redBits + current.greenBits), current.blueBits);
  }
  out += tableBytes;
  *out++ = uint8_t(tableBits);
  const uint8_t* codes = scratch.codeBytes;
  for (size_t left = codeCount; left > 0;) {
    size_t block = std::min<size_t>(255, left);
    *out++ = uint8_t(block);
    memcpy(out, codes, block);
    out += block;
    codes += block;
    left -= block;
  }
  *out++ = 0;

  encoder.lastPiece->next = piece;
  encoder.lastPiece = piece;
  std::swap(encoder.previous, encoder.current);
  return true;
}

GifBytes finish_gif(GifEncoder& encoder) {
  GifBytes bytes = {};
  if (!encoder.firstPiece) {
    release_encoder(encoder);
    return bytes;
  }
  int64_t total = 1;
  for (GifPiece* piece = encoder.firstPiece; piece; piece = piece->next) total += piece->count;
  uint8_t* data = static_cast<uint8_t*>(malloc(size_t(total)));
  if (data) {
    uint8_t* out = data;
    for (GifPiece* piece = encoder.firstPiece; piece; piece = piece->next) {
      memcpy(out, piece_bytes(piece), size_t(piece->count));
      out += piece->count;
    }
    *out = 0x3B;  // trailer
    bytes.data = data;
    bytes.count = total;
  }
  release_encoder(encoder);
  return bytes;
}

void free_gif_bytes(GifBytes& bytes) {
  free(bytes.data);
  bytes = GifBytes{};
}
