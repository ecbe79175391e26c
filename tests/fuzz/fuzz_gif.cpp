// Fuzzes the GIF encoder with random sizes, depths, delays, row distances and
// frame sequences, and decodes every result with giflib. Each decoded frame,
// laid over the ones before it, must show exactly the picture a plain model of
// the quantizer predicts; a frame equal to the previous one must repaint nothing.
//
// Input: width, height, frame count (one byte each, cut to 1-127, 1-63, 1-6), then per frame four bytes
// (max depth as a signed byte, delay, row padding, content) and the bytes the
// content takes. Content 0: pixels from the input; 1: the previous frame again;
// 2: the previous frame with a few pixels from the input; 3: noise from a seed.
// Row padding 255 asks for a row distance below width × 4, which must be refused.
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "gif.h"

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
};

// ---- the quantizer as documented in gif.h, one pixel at a time ----
const uint32_t MULTIPLIER[7] = {0, 129, 193, 225, 241, 249, 253};
const uint32_t BAYER[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

struct ModelFrame {
  std::vector<uint32_t> keys;
  int32_t depth = 0, colors = 0, red = 0, green = 0, blue = 0;
};

uint32_t channel(uint32_t byte, int32_t n, uint32_t threshold) {
  if (n == 0) return 0;
  uint32_t v = std::min<uint32_t>(65535, byte * MULTIPLIER[n] + (threshold >> n));
  return v >> (16 - n);
}

uint8_t widen(uint32_t q, int32_t n) {
  if (n == 0) return 0;
  uint32_t x = (q << (8 - n)) & 0xFF;
  return uint8_t(x | x >> n | x >> (2 * n) | x >> (3 * n));
}

ModelFrame quantize(const uint8_t* pixels, int32_t w, int32_t h, int32_t rowBytes, int32_t d) {
  ModelFrame f;
  f.keys.resize(size_t(w) * h);
  for (;; d--) {
    f.depth = d;
    f.red = (d + 1) / 3;
    f.green = (d + 2) / 3;
    f.blue = d / 3;
    std::vector<bool> seen(size_t(1) << d);
    f.colors = 0;
    for (int32_t y = 0; y < h; y++) {
      for (int32_t x = 0; x < w; x++) {
        const uint8_t* p = pixels + size_t(rowBytes) * y + size_t(x) * 4;
        uint32_t t = BAYER[(y % 4) * 4 + x % 4] * 4096;
        uint32_t key = channel(p[0], f.red, t) | channel(p[1], f.green, t) << f.red |
                       channel(p[2], f.blue, t) << (f.red + f.green);
        f.keys[size_t(y) * w + x] = key;
        if (!seen[key]) f.colors++;
        seen[key] = true;
      }
    }
    if (f.colors <= 255) return f;
  }
}

// The colour the decoded picture must show for a key of frame f.
void key_colour(const ModelFrame& f, uint32_t key, uint8_t out[3]) {
  out[0] = widen(key & ((1u << f.red) - 1), f.red);
  out[1] = widen((key >> f.red) & ((1u << f.green) - 1), f.green);
  out[2] = widen(key >> (f.red + f.green), f.blue);
}

struct Reader {
  const uint8_t* data;
  int64_t size;
  int64_t at;
};

int read_from_memory(GifFileType* gif, GifByteType* out, int n) {
  Reader* r = static_cast<Reader*>(gif->UserData);
  int count = int(std::min<int64_t>(n, r->size - r->at));
  memcpy(out, r->data + r->at, size_t(count));
  r->at += count;
  return count;
}

struct FramePlan {
  int32_t maxDepth, delay, rowBytes;
  bool refused;  // row distance too small: add_gif_frame must say false
  bool repeat;   // same pixels as the previous frame
  ModelFrame model;
};

void make_pixels(Bytes& in, uint8_t content, const std::vector<uint8_t>& previous, int32_t w, int32_t h,
                 int32_t rowBytes, std::vector<uint8_t>& pixels) {
  // Padding bytes hold junk that must never show.
  pixels.assign(size_t(rowBytes) * h + 16, 0xA5);
  auto at = [&](int32_t x, int32_t y) { return &pixels[size_t(rowBytes) * y + size_t(x) * 4]; };
  auto before = [&](int32_t x, int32_t y) { return &previous[size_t(y) * w * 4 + size_t(x) * 4]; };
  bool havePrevious = !previous.empty();
  if (content == 3) {
    uint32_t state = 0x9E3779B9u ^ (uint32_t(in.next()) << 8 | in.next());
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++)
        for (int c = 0; c < 4; c++) {
          state ^= state << 13;
          state ^= state >> 17;
          state ^= state << 5;
          at(x, y)[c] = uint8_t(state);
        }
    return;
  }
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      if ((content == 1 || content == 2) && havePrevious)
        memcpy(at(x, y), before(x, y), 4);
      else
        for (int c = 0; c < 4; c++) at(x, y)[c] = in.next();
    }
  if (content == 2) {
    int changes = in.next() % 8;
    for (int i = 0; i < changes; i++) {
      int32_t x = in.next() % w, y = in.next() % h;
      for (int c = 0; c < 4; c++) at(x, y)[c] = in.next();
    }
  }
}

void check_decoded(const GifBytes& bytes, int32_t w, int32_t h, const std::vector<FramePlan>& frames) {
  Reader reader = {bytes.data, bytes.count, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, read_from_memory, &error);
  FUZZ_EXPECT(gif != nullptr, "giflib cannot open the file: %s", GifErrorString(error));
  FUZZ_EXPECT(DGifSlurp(gif) == GIF_OK, "giflib cannot read the file: %s", GifErrorString(gif->Error));
  FUZZ_EXPECT(gif->SWidth == w && gif->SHeight == h, "screen %dx%d, want %dx%d", gif->SWidth, gif->SHeight, w, h);
  FUZZ_EXPECT(gif->ImageCount == int(frames.size()), "%d frames, want %zu", gif->ImageCount, frames.size());

  std::vector<uint8_t> shown(size_t(w) * h * 3, 0);
  for (size_t i = 0; i < frames.size(); i++) {
    const FramePlan& plan = frames[i];
    const ModelFrame& model = plan.model;
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    FUZZ_EXPECT(desc.Left == 0 && desc.Top == 0 && desc.Width == w && desc.Height == h && !desc.Interlace,
                "frame %zu placement", i);
    FUZZ_EXPECT(desc.ColorMap != nullptr, "frame %zu has no colour table", i);
    int tableBits = 2;
    while ((1 << tableBits) < model.colors + 1) tableBits++;
    FUZZ_EXPECT(desc.ColorMap->ColorCount == 1 << tableBits, "frame %zu table of %d, want %d for %d colours", i,
                desc.ColorMap->ColorCount, 1 << tableBits, model.colors);
    GraphicsControlBlock control;
    FUZZ_EXPECT(DGifSavedExtensionToGCB(gif, int(i), &control) == GIF_OK, "frame %zu has no control block", i);
    FUZZ_EXPECT(control.TransparentColor == 0 && control.DisposalMode == DISPOSE_DO_NOT &&
                    control.DelayTime == (plan.delay & 0xFFFF),
                "frame %zu control: transparent %d disposal %d delay %d", i, control.TransparentColor,
                control.DisposalMode, control.DelayTime);

    bool sameBits = i > 0 && frames[i - 1].model.red == model.red && frames[i - 1].model.green == model.green &&
                    frames[i - 1].model.blue == model.blue;
    for (size_t p = 0; p < size_t(w) * h; p++) {
      int index = image.RasterBits[p];
      FUZZ_EXPECT(index <= model.colors, "frame %zu pixel %zu index %d of %d colours", i, p, index, model.colors);
      if (index == 0) {
        FUZZ_EXPECT(i > 0, "transparent pixel %zu in the first frame", p);
      } else {
        const GifColorType& c = desc.ColorMap->Colors[index];
        shown[p * 3] = c.Red;
        shown[p * 3 + 1] = c.Green;
        shown[p * 3 + 2] = c.Blue;
      }
      uint8_t want[3];
      key_colour(model, model.keys[p], want);
      FUZZ_EXPECT(memcmp(&shown[p * 3], want, 3) == 0,
                  "frame %zu (depth %d) pixel (%zu, %zu) shows %d,%d,%d, want %d,%d,%d", i, model.depth, p % w, p / w,
                  shown[p * 3], shown[p * 3 + 1], shown[p * 3 + 2], want[0], want[1], want[2]);
      if (plan.repeat && sameBits) FUZZ_EXPECT(index == 0, "repeated frame %zu repaints pixel %zu", i, p);
    }
  }
  DGifCloseFile(gif, &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in = {data, size};
  // Up to 127 x 63 pixels: enough for the dictionary to fill up and start over.
  int32_t w = std::max<int32_t>(1, in.next() % 128);
  int32_t h = std::max<int32_t>(1, in.next() % 64);
  int32_t count = std::clamp<int32_t>(in.next(), 1, 6);

  GifEncoder encoder = {};
  FUZZ_EXPECT(start_gif(encoder, w, h), "start_gif %dx%d failed", w, h);
  std::vector<FramePlan> frames;
  std::vector<uint8_t> pixels, previous;  // previous: packed rows of the last accepted frame
  bool refused = false;
  ModelFrame last;
  for (int32_t i = 0; i < count; i++) {
    FramePlan plan = {};
    plan.maxDepth = int8_t(in.next());
    plan.delay = int32_t(in.next()) * 257;
    uint8_t padding = in.next();
    uint8_t content = in.next() % 4;
    plan.rowBytes = padding == 255 ? w * 4 - 1 : w * 4 + padding;
    plan.repeat = content == 1 && !previous.empty();
    make_pixels(in, content, previous, w, h, std::max(plan.rowBytes, w * 4), pixels);

    bool added = add_gif_frame(encoder, pixels.data(), plan.delay, plan.maxDepth, plan.rowBytes);
    if (refused || padding == 255) {
      FUZZ_EXPECT(!added, "frame %d accepted after a refusal or with row distance %d", i, plan.rowBytes);
      refused = true;
      continue;
    }
    FUZZ_EXPECT(added, "frame %d refused", i);
    int32_t maxDepth = std::clamp(plan.maxDepth, 1, 16);
    int32_t start = std::min(maxDepth, last.depth + 160 / std::max(last.colors, 1));
    plan.model = quantize(pixels.data(), w, h, plan.rowBytes, start);
    last = plan.model;
    previous.resize(size_t(w) * h * 4);
    for (int32_t y = 0; y < h; y++)
      memcpy(&previous[size_t(y) * w * 4], &pixels[size_t(y) * plan.rowBytes], size_t(w) * 4);
    frames.push_back(std::move(plan));
  }

  GifBytes bytes = finish_gif(encoder);
  if (refused) {
    FUZZ_EXPECT(bytes.data == nullptr && bytes.count == 0, "a refused recording still gave %lld bytes",
                (long long)bytes.count);
  } else {
    FUZZ_EXPECT(bytes.data != nullptr, "no bytes");
    check_decoded(bytes, w, h, frames);
  }
  free_gif_bytes(bytes);
  return 0;
}
