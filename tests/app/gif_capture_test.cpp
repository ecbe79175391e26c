// GIF capture: the timer that takes about 25 captures per second of real time,
// the worker that encodes them, and the file written at the stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/gif_capture.h"
#include "gif.h"

namespace {
struct GifCaptureFixture : ::testing::Test {
  // Each test runs in a process of its own, often two at once: one file each.
  std::string path = ::testing::TempDir() + "ostrel-out-" + std::to_string(getpid()) + ".gif";
  std::vector<uint8_t> block = std::vector<uint8_t>(672 * 392 * 4);
  Canvas canvas = {block.data() + (16 * 672 + 16) * 4, 640, 360, 672, 16};
  GifCapture gif = {};
  void TearDown() override {
    // A test that leaves a capture running still owns the worker and its memory.
    GifBytes left = finish_gif_worker(gif.worker);
    free_gif_bytes(left);
    remove(path.c_str());
  }
  std::vector<uint8_t> file() {
    std::vector<uint8_t> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
      int c;
      while ((c = fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
      fclose(f);
    }
    return bytes;
  }
  int frames_in_file() {  // image descriptors that follow a graphic control extension
    std::vector<uint8_t> b = file();
    int n = 0;
    for (size_t i = 0; i + 8 < b.size(); i++)
      if (b[i] == 0x21 && b[i + 1] == 0xF9 && b[i + 2] == 4 && b[i + 8] == 0x2C) n++;
    return n;
  }
};
}  // namespace

TEST_F(GifCaptureFixture, StopBeforeAnyCaptureWritesTheEmptyAnimation) {
  toggle_gif_capture(gif, canvas, path.c_str());
  capture_gif_frame(gif, canvas);  // the frame that starts a capture is never captured
  toggle_gif_capture(gif, canvas, path.c_str());
  EXPECT_FALSE(gif.capturing);
  EXPECT_EQ(file().size(), 33u);
}

TEST_F(GifCaptureFixture, SixtyFramesPerSecondGiveTwentyFiveCapturesPerSecond) {
  toggle_gif_capture(gif, canvas, path.c_str());
  for (int i = 0; i < 60; i++) {
    advance_gif_timer(gif, 1.0f / 60);
    capture_gif_frame(gif, canvas);
  }
  toggle_gif_capture(gif, canvas, path.c_str());
  EXPECT_EQ(frames_in_file(), 25);
}

TEST_F(GifCaptureFixture, TimerDoesNotRunDownWhileIdle) {
  advance_gif_timer(gif, 1);
  capture_gif_frame(gif, canvas);
  EXPECT_FLOAT_EQ(gif.gifTimer, 1);
  toggle_gif_capture(gif, canvas, path.c_str());
  EXPECT_EQ(gif.gifTimer, 0);
}

TEST_F(GifCaptureFixture, QuittingWhileCapturingStillWritesTheFile) {
  toggle_gif_capture(gif, canvas, path.c_str());
  advance_gif_timer(gif, 0.05f);
  capture_gif_frame(gif, canvas);
  finish_gif_capture(gif, path.c_str());
  EXPECT_EQ(frames_in_file(), 1);
  EXPECT_EQ(file().back(), 0x3B);
}

// The frame loop hands frames to a worker thread; the file must be what encoding each
// captured canvas on the spot gives, in order, with none lost at the stop.
TEST_F(GifCaptureFixture, WorkerWritesTheSameFileAsEncodingEachCaptureDirectly) {
  GifEncoder direct = {};
  ASSERT_TRUE(start_gif(direct, canvas.width, canvas.height));
  toggle_gif_capture(gif, canvas, path.c_str());
  for (int frame = 0; frame < 40; frame++) {
    // A picture that scrolls and changes colour count from frame to frame.
    for (int y = 0; y < canvas.height; y++)
      for (int x = 0; x < canvas.width; x++) {
        uint8_t* p = canvas.pixels + (size_t(y) * canvas.stride + x) * 4;
        int wx = x + 3 * frame;
        p[0] = uint8_t(wx / 16 * 37 + y / 8 * 11);
        p[1] = uint8_t((wx ^ y) * (frame % 5 + 1));
        p[2] = uint8_t(y * 2 + frame);
        p[3] = 255;
      }
    advance_gif_timer(gif, 0.05f);
    capture_gif_frame(gif, canvas);
    add_gif_frame(direct, canvas.pixels, CAPTURE_DELAY, CAPTURE_MAX_DEPTH, canvas.stride * 4);
  }
  toggle_gif_capture(gif, canvas, path.c_str());
  GifBytes expected = finish_gif(direct);
  ASSERT_GT(expected.count, 33);
  std::vector<uint8_t> expectedFile(expected.data, expected.data + expected.count);
  free_gif_bytes(expected);
  EXPECT_EQ(frames_in_file(), 40);
  EXPECT_TRUE(file() == expectedFile);
  EXPECT_EQ(gif.worker, nullptr);
}

TEST_F(GifCaptureFixture, SecondCaptureReplacesTheFirstAndAFailedWriteKeepsIt) {
  toggle_gif_capture(gif, canvas, path.c_str());
  advance_gif_timer(gif, 0.05f);
  capture_gif_frame(gif, canvas);
  toggle_gif_capture(gif, canvas, path.c_str());
  size_t first = file().size();
  toggle_gif_capture(gif, canvas, path.c_str());
  toggle_gif_capture(gif, canvas, path.c_str());
  EXPECT_EQ(file().size(), 33u);
  EXPECT_NE(first, 33u);

  std::string dir = ::testing::TempDir() + "ostrel-out-dir-" + std::to_string(getpid()) + ".gif";
  std::filesystem::create_directories(dir);
  toggle_gif_capture(gif, canvas, dir.c_str());
  testing::internal::CaptureStdout();
  toggle_gif_capture(gif, canvas, dir.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not write " + dir + "\n");
  std::filesystem::remove_all(dir);
}
