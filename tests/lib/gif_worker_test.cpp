// GIF encoding on the worker thread: the same frames make the same file as the encoder
// called directly, frames stay in order, and no more frames wait than the pool holds.
// Run under ThreadSanitizer by the quality script (label "threads").
#include "gif_worker.h"

#include <gtest/gtest.h>

#include <vector>

#include "gif_scene.h"
#include "rich_scene.h"

namespace {

struct Frames {
  int32_t width, height, rowBytes;
  std::vector<std::vector<uint8_t>> pictures;
};

// Every frame differs, so a frame lost, repeated or out of order changes the file.
Frames make_frames(int32_t width, int32_t height, int32_t count, bool rich, int32_t padding) {
  Frames frames = {width, height, width * 4 + padding, {}};
  for (int32_t f = 0; f < count; ++f) {
    std::vector<uint8_t> picture(size_t(frames.rowBytes) * size_t(height), 0xAB);
    GifScene scene = {picture.data(), width, height, frames.rowBytes};
    if (rich)
      draw_rich_scene(scene, f);
    else
      draw_game_scene(scene, f, 40 + 5 * f, 0, f % 7 == 6);
    frames.pictures.push_back(picture);
  }
  return frames;
}

std::vector<uint8_t> take_bytes(GifBytes bytes) {
  std::vector<uint8_t> file(bytes.data, bytes.data + bytes.count);
  free_gif_bytes(bytes);
  return file;
}

std::vector<uint8_t> encode_directly(const Frames& frames, int32_t delay, int32_t maxDepth) {
  GifEncoder encoder = {};
  EXPECT_TRUE(start_gif(encoder, frames.width, frames.height));
  for (const std::vector<uint8_t>& picture : frames.pictures)
    add_gif_frame(encoder, picture.data(), delay, maxDepth, frames.rowBytes);
  return take_bytes(finish_gif(encoder));
}

TEST(GifWorker, SameFileAsTheEncoderCalledDirectly) {
  struct Case {
    const char* name;
    Frames frames;
    int32_t queue;
    int32_t delay, maxDepth;
  };
  const Case cases[] = {
      {"game frames, queue of three", make_frames(320, 180, 30, false, 0), 3, 4, 15},
      {"many-colour frames, queue of one", make_frames(320, 180, 20, true, 0), 1, 4, 15},
      {"padded rows, queue of two, other delay and depth", make_frames(97, 61, 25, false, 12), 2, 9, 11},
      {"no frames", make_frames(64, 48, 0, false, 0), 3, 4, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifWorker* worker = start_gif_worker(c.frames.width, c.frames.height, c.queue);
    ASSERT_NE(worker, nullptr);
    for (const std::vector<uint8_t>& picture : c.frames.pictures)
      submit_gif_frame(*worker, picture.data(), c.frames.rowBytes, c.delay, c.maxDepth);
    int32_t peak = peak_gif_worker_queue(*worker);
    EXPECT_LE(peak, c.queue);
    EXPECT_EQ(peak > 0, !c.frames.pictures.empty());
    std::vector<uint8_t> file = take_bytes(finish_gif_worker(worker));
    EXPECT_EQ(file, encode_directly(c.frames, c.delay, c.maxDepth));
  }
}

// The caller's buffer is copied at once: drawing the next picture into the same memory
// right after submitting does not reach the frame already queued.
TEST(GifWorker, CallerMayReuseItsBufferAtOnce) {
  Frames frames = make_frames(160, 90, 12, true, 0);
  std::vector<uint8_t> canvas(frames.pictures[0].size());
  GifWorker* worker = start_gif_worker(frames.width, frames.height, 2);
  ASSERT_NE(worker, nullptr);
  for (const std::vector<uint8_t>& picture : frames.pictures) {
    canvas = picture;
    submit_gif_frame(*worker, canvas.data(), frames.rowBytes, 4, 15);
    std::fill(canvas.begin(), canvas.end(), uint8_t(0x55));
  }
  EXPECT_EQ(take_bytes(finish_gif_worker(worker)), encode_directly(frames, 4, 15));
}

// A refused frame releases the encoder as a direct call would: the file comes out empty.
TEST(GifWorker, RefusedFrameEmptiesTheFileAsTheEncoderDoes) {
  Frames frames = make_frames(40, 30, 3, false, 0);
  struct Case {
    const char* name;
    bool nullPixels;
    int32_t rowBytes;
  };
  const Case cases[] = {{"no pixels", true, 160}, {"row distance short of a row", false, 159}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifWorker* worker = start_gif_worker(40, 30, 2);
    ASSERT_NE(worker, nullptr);
    submit_gif_frame(*worker, frames.pictures[0].data(), 160, 4, 15);
    submit_gif_frame(*worker, c.nullPixels ? nullptr : frames.pictures[1].data(), c.rowBytes, 4, 15);
    submit_gif_frame(*worker, frames.pictures[2].data(), 160, 4, 15);
    GifBytes bytes = finish_gif_worker(worker);
    EXPECT_EQ(bytes.data, nullptr);
    EXPECT_EQ(bytes.count, 0);
  }
}

TEST(GifWorker, StartRefusesSizesTheEncoderRefuses) {
  EXPECT_EQ(start_gif_worker(0, 10, 3), nullptr);
  EXPECT_EQ(start_gif_worker(10, 70000, 3), nullptr);
  GifBytes none = finish_gif_worker(nullptr);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.count, 0);
}

}  // namespace
