// GIF encoding of 200 game-like 640 × 360 frames, side by side: our encoder, giflib
// (median-cut palette per frame) and the ffmpeg command line (plain, and a palette per frame
// with Bayer dither). Every benchmark iteration is one whole recording; "frame" is the
// time per frame and "bytes" the size of the file.
#include "gif.h"
#include "gif_scene.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

const int32_t frameWidth = 640;
const int32_t frameHeight = 360;
const int32_t frameCount = 200;
const size_t frameBytes = size_t(frameWidth) * frameHeight * 4;

// Gameplay: the camera drifts right a few pixels most frames, and ten frames are darkened
// as under the game-over text. With a still camera only sprites, bullets and text change.
std::vector<uint8_t> make_recording(bool stillCamera) {
  std::vector<uint8_t> frames(frameBytes * frameCount);
  int32_t cameraX = 4000;
  for (int32_t f = 0; f < frameCount; ++f) {
    if (!stillCamera) cameraX += f % 4 == 3 ? 0 : 1 + f % 3;
    bool dark = !stillCamera && f >= 150 && f < 160;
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

void report(benchmark::State& state, int64_t fileBytes) {
  state.counters["frame"] =
      benchmark::Counter(frameCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes"] = double(fileBytes);
}

void encode_ours(benchmark::State& state, const std::vector<uint8_t>& frames) {
  int64_t fileBytes = 0;
  for (auto _ : state) {
    GifEncoder encoder = {};
    start_gif(encoder, frameWidth, frameHeight);
    for (int32_t f = 0; f < frameCount; ++f)
      add_gif_frame(encoder, frames.data() + frameBytes * f, 4, 15, frameWidth * 4);
    GifBytes bytes = finish_gif(encoder);
    fileBytes = bytes.count;
    free_gif_bytes(bytes);
  }
  report(state, fileBytes);
}

void BM_ours_gameplay(benchmark::State& state) { encode_ours(state, gameplay()); }
void BM_ours_still_camera(benchmark::State& state) { encode_ours(state, still_camera()); }

int append_bytes(GifFileType* file, const GifByteType* bytes, int count) {
  auto& out = *static_cast<std::vector<uint8_t>*>(file->UserData);
  out.insert(out.end(), bytes, bytes + count);
  return count;
}

void encode_giflib(benchmark::State& state, const std::vector<uint8_t>& frames) {
  size_t pixelCount = size_t(frameWidth) * frameHeight;
  std::vector<GifByteType> red(pixelCount), green(pixelCount), blue(pixelCount), indexes(pixelCount);
  std::vector<GifColorType> colours(256);
  std::vector<uint8_t> file;
  for (auto _ : state) {
    file.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&file, append_bytes, &error);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, frameWidth, frameHeight, 8, 0, nullptr);
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    const uint8_t loopForever[3] = {1, 0, 0};
    EGifPutExtensionBlock(gif, 3, loopForever);
    EGifPutExtensionTrailer(gif);
    for (int32_t f = 0; f < frameCount; ++f) {
      const uint8_t* pixels = frames.data() + frameBytes * f;
      for (size_t i = 0; i < pixelCount; ++i) {
        red[i] = pixels[i * 4];
        green[i] = pixels[i * 4 + 1];
        blue[i] = pixels[i * 4 + 2];
      }
      int mapSize = 256;
      GifQuantizeBuffer(frameWidth, frameHeight, &mapSize, red.data(), green.data(), blue.data(), indexes.data(),
                        colours.data());
      ColorMapObject* map = GifMakeMapObject(256, colours.data());
      GraphicsControlBlock control = {DISPOSE_DO_NOT, false, 4, NO_TRANSPARENT_COLOR};
      GifByteType extension[4];
      EGifGCBToExtension(&control, extension);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
      EGifPutImageDesc(gif, 0, 0, frameWidth, frameHeight, false, map);
      for (int32_t y = 0; y < frameHeight; ++y) EGifPutLine(gif, indexes.data() + size_t(y) * frameWidth, frameWidth);
      GifFreeMapObject(map);
    }
    EGifCloseFile(gif, &error);
  }
  report(state, int64_t(file.size()));
}

void BM_giflib_gameplay(benchmark::State& state) { encode_giflib(state, gameplay()); }
void BM_giflib_still_camera(benchmark::State& state) { encode_giflib(state, still_camera()); }

// Reading a frame's bytes once: the floor under any encoder.
void BM_read_frame(benchmark::State& state) {
  const std::vector<uint8_t>& frames = gameplay();
  int32_t f = 0;
  for (auto _ : state) {
    const uint8_t* pixels = frames.data() + frameBytes * f;
    uint64_t sum = 0;
    for (size_t i = 0; i < frameBytes; i += 8) {
      uint64_t word;
      memcpy(&word, pixels + i, 8);
      sum += word;
    }
    benchmark::DoNotOptimize(sum);
    f = (f + 1) % frameCount;
  }
  state.counters["frame"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::string temp_file(const char* name) { return "/tmp/ostrel_gif_bench_" + std::to_string(getpid()) + "_" + name; }

double seconds_of(const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) * 1e-6; }

// The raw frames are written once; each iteration runs ffmpeg on them as a new process.
void encode_ffmpeg(benchmark::State& state, const char* filters) {
  static const std::string rawPath = [] {
    std::string path = temp_file("frames.rgba");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(gameplay().data()), std::streamsize(gameplay().size()));
    std::atexit([] { std::remove(temp_file("frames.rgba").c_str()); });
    return path;
  }();
  std::string gifPath = temp_file("ffmpeg.gif");
  std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgba -s 640x360 -r 25 -i " + rawPath + " " +
                        filters + " " + gifPath;
  // ffmpeg's own CPU time (all its threads) is the iteration time; wall time beside it.
  double wallSeconds = 0;
  for (auto _ : state) {
    rusage before, after;
    getrusage(RUSAGE_CHILDREN, &before);
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_CHILDREN, &after);
    state.SetIterationTime(seconds_of(after.ru_utime) + seconds_of(after.ru_stime) - seconds_of(before.ru_utime) -
                           seconds_of(before.ru_stime));
  }
  state.counters["wall_frame"] =
      benchmark::Counter(wallSeconds / double(frameCount), benchmark::Counter::kAvgIterations);
  std::ifstream gif(gifPath, std::ios::binary | std::ios::ate);
  report(state, int64_t(gif.tellg()));
  std::remove(gifPath.c_str());
}

void BM_ffmpeg_plain(benchmark::State& state) { encode_ffmpeg(state, ""); }
void BM_ffmpeg_bayer_palette_per_frame(benchmark::State& state) {
  encode_ffmpeg(state, "-vf \"split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1:dither=bayer\"");
}

BENCHMARK(BM_read_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ours_gameplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ours_still_camera)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_giflib_gameplay)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_giflib_still_camera)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ffmpeg_plain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ffmpeg_bayer_palette_per_frame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
