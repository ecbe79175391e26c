// GIF encoding of 200 game-like 640 × 360 frames, side by side: our encoder, giflib
// (median-cut palette per frame) and the ffmpeg command line (plain, and a palette per frame
// with Bayer dither); and of 100 frames of richer pixel art (about 570 colours a frame, 45 %
// of the pixels changing) for ours and giflib. Every benchmark iteration is one whole
// recording; "frame" is the time per frame and "bytes" the size of the file.
#include "gif.h"
#include "gif_scene.h"
#include "rich_scene.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Builds each frame set once per process and encodes it whole in every benchmark iteration with
// one of three encoders. Ours goes through start_gif, add_gif_frame and finish_gif. giflib
// quantizes each frame and writes to memory through append_bytes. ffmpeg runs as a child process
// on a raw file written once. gameplay, still_camera and rich_scrolling hold their frames in
// function-local statics, so the drawing cost falls on the first call, which each benchmark makes
// before its timed loop. report turns the frame count into a time per frame, and describe measures
// the frames after timing ends.
const int32_t frameWidth = 640;
const int32_t frameHeight = 360;
const int32_t frameCount = 200;
// 640 × 360 × 4 = 921,600 bytes per RGBA frame, so the 200 gameplay frames take about 184 MB.
const size_t frameBytes = size_t(frameWidth) * frameHeight * 4;

// Gameplay: the camera drifts right a few pixels most frames, and ten frames are darkened
// as under the game-over text. With a still camera only sprites, bullets and text change.
std::vector<uint8_t> make_recording(bool stillCamera) {
  // All frames sit back to back in one buffer; frame f starts at frameBytes * f.
  std::vector<uint8_t> frames(frameBytes * frameCount);
  int32_t cameraX = 4000;
  for (int32_t f = 0; f < frameCount; ++f) {
    // The camera moves 1 + f % 3 pixels except on every fourth frame: frames 0 to 7 move 1, 2, 3,
    // 0, 2, 3, 1, 0.
    if (!stillCamera) cameraX += f % 4 == 3 ? 0 : 1 + f % 3;
    // Frames 150 to 159 are the darkened ones, and only in the moving-camera recording.
    bool dark = !stillCamera && f >= 150 && f < 160;
    // A stride of frameWidth * 4 means rows are packed with no padding between them.
    GifScene scene = {frames.data() + frameBytes * f, frameWidth, frameHeight, frameWidth * 4};
    draw_game_scene(scene, f, cameraX, 8, dark);
  }
  return frames;
}

const std::vector<uint8_t>& gameplay() {
  static const std::vector<uint8_t> frames = make_recording(false);
  return frames;
}

const std::vector<uint8_t>& still_camera() {
  static const std::vector<uint8_t> frames = make_recording(true);
  return frames;
}

const int32_t richFrameCount = 100;

const std::vector<uint8_t>& rich_scrolling() {
  static const std::vector<uint8_t> frames = [] {
    std::vector<uint8_t> out(frameBytes * richFrameCount);
    for (int32_t f = 0; f < richFrameCount; ++f)
      draw_rich_scene(GifScene{out.data() + frameBytes * f, frameWidth, frameHeight, frameWidth * 4}, f);
    return out;
  }();
  return frames;
}

// Integer division by frameBytes, so 200 frames for the gameplay sets and 100 for the rich one.
int32_t frames_in(const std::vector<uint8_t>& frames) { return int32_t(frames.size() / frameBytes); }

// What makes a frame set hard: distinct colours per frame, and the share of pixels that
// differ from the frame before.
void describe(benchmark::State& state, const std::vector<uint8_t>& frames) {
  size_t pixelCount = frameBytes / 4;
  double colours = 0, changed = 0;
  int32_t count = frames_in(frames);
  for (int32_t f = 0; f < count; ++f) {
    const uint8_t* pixels = frames.data() + frameBytes * f;
    std::set<uint32_t> distinct;
    size_t differing = 0;
    for (size_t i = 0; i < pixelCount; ++i) {
      const uint8_t* p = pixels + i * 4;
      // The key packs only red, green and blue, so pixels differing only in alpha count as one
      // colour.
      distinct.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
      // The f > 0 test comes first, so p - frameBytes, the same pixel one frame earlier, is never
      // read for the first frame.
      if (f > 0 && memcmp(p, p - frameBytes, 3) != 0) ++differing;
    }
    colours += double(distinct.size());
    changed += double(differing) / double(pixelCount);
  }
  state.counters["colours"] = colours / count;
  // The first frame has no predecessor, so change is averaged over count - 1 pairs; the max keeps
  // a one-frame set from dividing by zero.
  state.counters["changed"] = changed / std::max(1, count - 1);
}

void report(benchmark::State& state, int64_t fileBytes, int32_t count = frameCount) {
  // With kIsIterationInvariantRate the count is multiplied by iterations and divided by elapsed
  // time (frames per second), and kInvert flips that to seconds per frame.
  state.counters["frame"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The size is the one from the last iteration; every iteration encodes the same frames.
  state.counters["bytes"] = double(fileBytes);
}

void encode_ours(benchmark::State& state, const std::vector<uint8_t>& frames) {
  int64_t fileBytes = 0;
  int32_t count = frames_in(frames);
  for (auto _ : state) {
    GifEncoder encoder = {};
    start_gif(encoder, frameWidth, frameHeight);
    // A fresh encoder each iteration, so every iteration pays for the whole recording, frames fed
    // in order.
    for (int32_t f = 0; f < count; ++f) add_gif_frame(encoder, frames.data() + frameBytes * f, 4, 15, frameWidth * 4);
    GifBytes bytes = finish_gif(encoder);
    fileBytes = bytes.count;
    free_gif_bytes(bytes);
  }
  report(state, fileBytes, count);
}

void BM_ours_gameplay(benchmark::State& state) { encode_ours(state, gameplay()); }
void BM_ours_still_camera(benchmark::State& state) { encode_ours(state, still_camera()); }
void BM_ours_rich_scrolling(benchmark::State& state) {
  encode_ours(state, rich_scrolling());
  describe(state, rich_scrolling());
}

int append_bytes(GifFileType* file, const GifByteType* bytes, int count) {
  // UserData is the vector handed to EGifOpen; returning count tells giflib every byte was taken.
  auto& out = *static_cast<std::vector<uint8_t>*>(file->UserData);
  out.insert(out.end(), bytes, bytes + count);
  return count;
}

void encode_giflib(benchmark::State& state, const std::vector<uint8_t>& frames) {
  size_t pixelCount = size_t(frameWidth) * frameHeight;
  std::vector<GifByteType> red(pixelCount), green(pixelCount), blue(pixelCount), indexes(pixelCount);
  std::vector<GifColorType> colours(256);
  std::vector<uint8_t> file;
  int32_t count = frames_in(frames);
  for (auto _ : state) {
    // Cleared each iteration so the size reported after the loop is one file's, not the sum of
    // all.
    file.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&file, append_bytes, &error);
    // True selects GIF89a, which the extension blocks below need.
    EGifSetGifVersion(gif, true);
    // No global colour map, so each frame must carry its own local map.
    EGifPutScreenDesc(gif, frameWidth, frameHeight, 8, 0, nullptr);
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    // The NETSCAPE2.0 application block with sub-block {1, 0, 0} sets a loop count of 0, which
    // players read as looping forever.
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    const uint8_t loopForever[3] = {1, 0, 0};
    EGifPutExtensionBlock(gif, 3, loopForever);
    EGifPutExtensionTrailer(gif);
    for (int32_t f = 0; f < count; ++f) {
      const uint8_t* pixels = frames.data() + frameBytes * f;
      // Splits interleaved RGBA into the three planes GifQuantizeBuffer takes, dropping alpha.
      for (size_t i = 0; i < pixelCount; ++i) {
        red[i] = pixels[i * 4];
        green[i] = pixels[i * 4 + 1];
        blue[i] = pixels[i * 4 + 2];
      }
      // mapSize goes in as the largest palette allowed and may come back smaller.
      int mapSize = 256;
      GifQuantizeBuffer(frameWidth, frameHeight, &mapSize, red.data(), green.data(), blue.data(), indexes.data(),
                        colours.data());
      // The map is always built from all 256 entries of colours, whatever mapSize returned.
      ColorMapObject* map = GifMakeMapObject(256, colours.data());
      // A delay of 4 hundredths of a second is 40 ms per frame, the same 25 frames per second
      // given to ffmpeg below.
      GraphicsControlBlock control = {DISPOSE_DO_NOT, false, 4, NO_TRANSPARENT_COLOR};
      GifByteType extension[4];
      EGifGCBToExtension(&control, extension);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
      // Each frame is a full-screen image with its own map: no cropping to the changed area and no
      // transparency.
      EGifPutImageDesc(gif, 0, 0, frameWidth, frameHeight, false, map);
      for (int32_t y = 0; y < frameHeight; ++y) EGifPutLine(gif, indexes.data() + size_t(y) * frameWidth, frameWidth);
      GifFreeMapObject(map);
    }
    // Writes the trailer and frees gif, so the file is complete only after this call.
    EGifCloseFile(gif, &error);
  }
  report(state, int64_t(file.size()), count);
}

void BM_giflib_gameplay(benchmark::State& state) { encode_giflib(state, gameplay()); }
void BM_giflib_still_camera(benchmark::State& state) { encode_giflib(state, still_camera()); }
void BM_giflib_rich_scrolling(benchmark::State& state) {
  encode_giflib(state, rich_scrolling());
  describe(state, rich_scrolling());
}

// giflib's LZW stage alone: the frames are quantized before the timing starts. Any GIF
// encoder must run an LZW pass over every changed pixel; this shows what that costs
// giflib on these frames, beside its whole encoder above.
void BM_giflib_rich_scrolling_lzw_only(benchmark::State& state) {
  // Quantization is done here, before the timed loop, keeping each frame's indexes and palette
  // apart.
  const std::vector<uint8_t>& frames = rich_scrolling();
  int32_t count = frames_in(frames);
  size_t pixelCount = size_t(frameWidth) * frameHeight;
  std::vector<GifByteType> red(pixelCount), green(pixelCount), blue(pixelCount);
  std::vector<std::vector<GifByteType>> indexes(static_cast<size_t>(count));
  std::vector<std::vector<GifColorType>> colours(static_cast<size_t>(count));
  for (int32_t f = 0; f < count; ++f) {
    const uint8_t* pixels = frames.data() + frameBytes * f;
    for (size_t i = 0; i < pixelCount; ++i) {
      red[i] = pixels[i * 4];
      green[i] = pixels[i * 4 + 1];
      blue[i] = pixels[i * 4 + 2];
    }
    indexes[f].resize(pixelCount);
    colours[f].resize(256);
    int mapSize = 256;
    GifQuantizeBuffer(frameWidth, frameHeight, &mapSize, red.data(), green.data(), blue.data(), indexes[f].data(),
                      colours[f].data());
  }
  std::vector<uint8_t> file;
  for (auto _ : state) {
    file.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&file, append_bytes, &error);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, frameWidth, frameHeight, 8, 0, nullptr);
    // No graphics control or looping extensions are written, so the timed work is the image
    // descriptors and their LZW data.
    for (int32_t f = 0; f < count; ++f) {
      ColorMapObject* map = GifMakeMapObject(256, colours[f].data());
      EGifPutImageDesc(gif, 0, 0, frameWidth, frameHeight, false, map);
      for (int32_t y = 0; y < frameHeight; ++y)
        EGifPutLine(gif, indexes[f].data() + size_t(y) * frameWidth, frameWidth);
      GifFreeMapObject(map);
    }
    EGifCloseFile(gif, &error);
  }
  report(state, int64_t(file.size()), count);
}

// Reading a frame's bytes once: the floor under any encoder.
void BM_read_frame(benchmark::State& state) {
  const std::vector<uint8_t>& frames = gameplay();
  int32_t f = 0;
  for (auto _ : state) {
    const uint8_t* pixels = frames.data() + frameBytes * f;
    uint64_t sum = 0;
    // Sums 8-byte words; memcpy avoids unaligned loads, and DoNotOptimize keeps the sum from being
    // dropped.
    for (size_t i = 0; i < frameBytes; i += 8) {
      uint64_t word;
      memcpy(&word, pixels + i, 8);
      sum += word;
    }
    benchmark::DoNotOptimize(sum);
    // Walks through all 200 frames in turn rather than rereading one frame each iteration.
    f = (f + 1) % frameCount;
  }
  // A count of 1 per iteration, inverted, makes "frame" the seconds per iteration, which here is
  // one frame.
  state.counters["frame"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The process id keeps two runs at once from sharing or deleting each other's files.
std::string temp_file(const char* name) { return "/tmp/ostrel_gif_bench_" + std::to_string(getpid()) + "_" + name; }

double seconds_of(const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) * 1e-6; }

// The raw frames are written once; each iteration runs ffmpeg on them as a new process.
void encode_ffmpeg(benchmark::State& state, const char* filters) {
  // The lambda runs once per process: it writes the gameplay frames and registers their removal at
  // exit.
  static const std::string rawPath = [] {
    std::string path = temp_file("frames.rgba");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(gameplay().data()), std::streamsize(gameplay().size()));
    std::atexit([] { std::remove(temp_file("frames.rgba").c_str()); });
    return path;
  }();
  std::string gifPath = temp_file("ffmpeg.gif");
  // The raw input is described to ffmpeg as 640x360 RGBA at 25 frames per second, matching the
  // frame set.
  std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgba -s 640x360 -r 25 -i " + rawPath + " " +
                        filters + " " + gifPath;
  // ffmpeg's own CPU time (all its threads) is the iteration time; wall time beside it.
  double wallSeconds = 0;
  for (auto _ : state) {
    rusage before, after;
    // RUSAGE_CHILDREN covers only children already waited for; std::system waits, so the
    // difference spans this one command, shell included.
    getrusage(RUSAGE_CHILDREN, &before);
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_CHILDREN, &after);
    // With UseManualTime this CPU time, not wall time, is what the benchmark reports per
    // iteration.
    state.SetIterationTime(seconds_of(after.ru_utime) + seconds_of(after.ru_stime) - seconds_of(before.ru_utime) -
                           seconds_of(before.ru_stime));
  }
  // wallSeconds over all iterations divided by 200, then averaged over iterations by
  // kAvgIterations, gives wall seconds per frame.
  state.counters["wall_frame"] =
      benchmark::Counter(wallSeconds / double(frameCount), benchmark::Counter::kAvgIterations);
  // Opening at the end makes tellg the file size; if no file was written, tellg gives -1.
  std::ifstream gif(gifPath, std::ios::binary | std::ios::ate);
  report(state, int64_t(gif.tellg()));
  std::remove(gifPath.c_str());
}

void BM_ffmpeg_plain(benchmark::State& state) { encode_ffmpeg(state, ""); }
void BM_ffmpeg_bayer_palette_per_frame(benchmark::State& state) {
  // palettegen with stats_mode=single makes a palette per frame, and paletteuse with new=1 applies
  // each one, with Bayer dither.
  encode_ffmpeg(state, "-vf \"split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1:dither=bayer\"");
}

BENCHMARK(BM_read_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ours_gameplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ours_still_camera)->Unit(benchmark::kMillisecond);
// giflib cases are held to two iterations, and the ffmpeg cases below to one with manual timing.
BENCHMARK(BM_giflib_gameplay)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_giflib_still_camera)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ours_rich_scrolling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_giflib_rich_scrolling)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_giflib_rich_scrolling_lzw_only)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ffmpeg_plain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ffmpeg_bayer_palette_per_frame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
