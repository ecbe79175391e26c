// The README's pictures, made from a replay: plays it frame for frame as the
// window shows it at 60 frames per second and writes
//
//   FOLDER/intro.png      the intro over the replay's level, all its lines shown
//   FOLDER/play.png       the frame PLAY seconds before the run's end (default 1.2)
//   FOLDER/game-over.png  the game-over screen a second after the end
//   FOLDER/play.gif       the last GIF seconds of the run (default 3.5) and that
//                         game-over screen, held for 3 s, by the game's own encoder
//
//   make_readme_pictures REPLAY FOLDER [--scale N] [--play S] [--gif S] [--gif-every N]
//
// The PNGs are the canvas scaled up N times (default 2), each canvas pixel a
// block of N x N. The GIF keeps every Nth frame (default 4) at half size: a
// full-size frame of the moving cave costs some 45 KB in a GIF.
//
// Runs from the build folder (it reads res/). The world stands still during
// the intro, so its picture is composed before the first recorded frame, with
// a copy of the generator; the replay's own intro frames, when it was recorded
// from start-up, are then played as they were. After the recorded end the
// world goes on without input, as in the window. The files are written only
// when the run played is the recorded one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "draw/compose.h"
#include "frame/frame_step.h"
#include "game/measures.h"
#include "gif.h"
#include "half_size.h"
#include "level/level.h"
#include "platform.h"
#include "replay/replay.h"

const float FRAME_SECONDS = 1.0f / 60;
const float INTRO_PICTURE_AT = 8.6f;   // intro seconds: the last line is in, its shake has settled
const float GAME_OVER_SECONDS = 1.0f;  // after the end: the landing's shake has settled
const int32_t GAME_OVER_HOLD = 300;    // hundredths of a second the GIF rests on the game over
const int32_t GIF_MAX_DEPTH = 15;      // as the game's own recordings

struct Options {
  const char* replayPath;
  std::string folder;
  int32_t scale = 2;
  float playBeforeEnd = 1.2f;  // seconds
  float gifSeconds = 3.5f;
  int32_t gifEvery = 4;
};

static bool parse_options(int argc, char** argv, Options& options) {
  if (argc < 3 || (argc - 3) % 2 != 0) return false;
  options.replayPath = argv[1];
  options.folder = argv[2];
  for (int i = 3; i < argc; i += 2) {
    if (strcmp(argv[i], "--scale") == 0)
      options.scale = atoi(argv[i + 1]);
    else if (strcmp(argv[i], "--play") == 0)
      options.playBeforeEnd = float(atof(argv[i + 1]));
    else if (strcmp(argv[i], "--gif") == 0)
      options.gifSeconds = float(atof(argv[i + 1]));
    else if (strcmp(argv[i], "--gif-every") == 0)
      options.gifEvery = atoi(argv[i + 1]);
    else
      return false;
  }
  return options.scale >= 1 && options.scale <= 8 && options.gifEvery >= 1 && options.playBeforeEnd >= 0 &&
         options.gifSeconds >= 0;
}

static void append_bytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// The visible canvas as an opaque RGB PNG, each pixel a scale x scale block; empty on failure.
static std::string png_bytes(const Canvas& canvas, int32_t scale) {
  int32_t w = canvas.width * scale, h = canvas.height * scale;
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++)
      memcpy(&rgb[(size_t(y) * w + x) * 3], canvas.pixels + (size_t(y / scale) * canvas.stride + x / scale) * 4, 3);
  std::string bytes;
  if (!stbi_write_png_to_func(append_bytes, &bytes, w, h, 3, rgb.data(), w * 3)) bytes.clear();
  return bytes;
}

static size_t frames_in(float seconds) { return size_t(seconds / FRAME_SECONDS + 0.5f); }

static bool write_picture(const std::string& folder, const char* name, const void* bytes, size_t size) {
  std::string path = folder + "/" + name;
  bool ok = size > 0 && write_file_atomically(path.c_str(), bytes, size);
  printf("%s: %zu bytes%s\n", path.c_str(), size, ok ? "" : ", NOT WRITTEN");
  return ok;
}

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    fprintf(stderr, "usage: make_readme_pictures REPLAY FOLDER [--scale N] [--play S] [--gif S] [--gif-every N]\n");
    return 2;
  }
  Replay replay = {};
  std::string reason;
  if (!read_replay_file(options.replayPath, replay, reason)) {
    fprintf(stderr, "%s\n", reason.c_str());
    return 1;
  }
  // Kept until the process ends, as the game keeps them.
  static Sprites sprites = {};
  Fault fault;
  if (!load_sprites(sprites, fault)) return report_fault(fault);
  static Canvas canvas = make_canvas(CANVAS_WIDTH, CANVAS_HEIGHT, 16);
  Rng rng = {replay.seed};
  static LevelSections sections;
  read_level_sections_or_stop(sections, nullptr);
  static GridBlock block;
  World world = build_world(sections, block, rng);
  bool debugCam = replay.debugCam;

  std::string intro, play, gameOver;
  {
    Rng introRng = rng;  // a copy: the run itself never sees this frame's draws
    float introShake = 0;
    FrameInfo info = {INTRO_PICTURE_AT, FRAME_SECONDS, 60, NAN, false, false, false, false, nullptr, nullptr, nullptr};
    compose_frame(canvas, world, introRng, sprites, info, introShake);
    intro = png_bytes(canvas, options.scale);
  }

  // Recorded from start-up: the intro's still frames come first.
  FrameClock clock = {replay.frames[0].tickCount == 0 ? 0 : INTRO_LENGTH, 0};
  const size_t endFrame = replay.frames.size() - 1;  // the frame the run ended in
  const size_t playFrame = endFrame - std::min(endFrame, frames_in(options.playBeforeEnd));
  const size_t gifFirst = endFrame - std::min(endFrame, frames_in(options.gifSeconds));
  const size_t gameOverFrame = endFrame + frames_in(GAME_OVER_SECONDS);
  const int32_t delay = int32_t(std::lround(options.gifEvery * FRAME_SECONDS * 100));
  GifEncoder gif = {};
  start_gif(gif, canvas.width / 2, canvas.height / 2);  // a failure leaves it empty: no GIF bytes
  std::vector<uint8_t> small;
  TickEvents events = {};
  float shake = 0, record = NAN;
  int64_t runTicks = 0;
  for (size_t f = 0; f <= gameOverFrame; f++) {
    advance_frame_clock(clock, FRAME_SECONDS);
    FrameTicks ticks = {};
    ticks.count = take_ticks(clock);  // after the recorded end: the clock's ticks, no input
    if (f <= endFrame) ticks = replay_frame_ticks(replay, f);
    events.len = 0;
    FrameStep step = run_frame_ticks(world, rng, debugCam, ticks, runTicks, events);
    runTicks += step.ticksRun;
    apply_tick_shake(events, shake);  // the shake; there is no sound here
    if (step.ended) record = step.endDistance;  // the first and only run: its distance is the best
    if (f == endFrame && !(step.ended && step.endHash == replay.endHash)) {
      fprintf(stderr, "%s diverged: its run did not end as recorded; nothing written\n", options.replayPath);
      return 1;
    }
    FrameInfo info = {clock.introClock, FRAME_SECONDS, 60, record, false, false, false, false, nullptr, nullptr, nullptr};
    compose_frame(canvas, world, rng, sprites, info, shake);
    if (f == playFrame) play = png_bytes(canvas, options.scale);
    if (f == gameOverFrame) gameOver = png_bytes(canvas, options.scale);
    if (f >= gifFirst && ((f - gifFirst) % size_t(options.gifEvery) == 0 || f == gameOverFrame)) {
      half_size(canvas, small);
      add_gif_frame(gif, small.data(), f == gameOverFrame ? GAME_OVER_HOLD : delay, GIF_MAX_DEPTH,
                    canvas.width / 2 * 4);
    }
  }
  GifBytes gifBytes = finish_gif(gif);
  bool ok = write_picture(options.folder, "intro.png", intro.data(), intro.size());
  ok = write_picture(options.folder, "play.png", play.data(), play.size()) && ok;
  ok = write_picture(options.folder, "game-over.png", gameOver.data(), gameOver.size()) && ok;
  ok = write_picture(options.folder, "play.gif", gifBytes.data, size_t(gifBytes.count)) && ok;
  free_gif_bytes(gifBytes);
  list_free(events);
  release_world(world);
  return ok ? 0 : 1;
}
