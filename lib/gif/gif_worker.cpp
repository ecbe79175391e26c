// GIF encoding on a worker thread, fed through a bounded pool of frame buffers.
#include "gif_worker.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct QueuedFrame {
  int32_t buffer;  // index into GifWorker::buffers
  int32_t delay;
  int32_t maxDepth;
  bool valid;  // false: the caller's pixels or row distance were refused
};

struct GifWorker {
  GifEncoder encoder;  // touched only by the worker thread until it is joined
  int32_t width;
  int32_t height;
  std::vector<std::vector<uint8_t>> buffers;  // each width × height × 4 bytes, rows packed

  std::mutex lock;                      // guards everything below
  std::condition_variable frameQueued;  // the worker waits on it for work or the stop
  std::condition_variable bufferFreed;  // submit waits on it while every buffer is taken
  std::vector<int32_t> freeBuffers;
  std::deque<QueuedFrame> waiting;  // in submission order
  int32_t peakWaiting;
  bool stopping;

  std::thread thread;
};

// Copies one row into a pool buffer. The frame loop pays for this copy, and the buffer
// is read next by the other thread, so the stores go around the cache: that saves
// reading the buffer's old contents in first, about half of a plain copy's time.
static void copy_row(uint8_t* out, const uint8_t* in, size_t bytes) {
  size_t done = 0;
#if defined(__SSE2__)
  if ((reinterpret_cast<uintptr_t>(out) & 15) == 0) {
    for (; done + 64 <= bytes; done += 64) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 16));
      __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 32));
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + done), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + done + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + done + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + done + 48), d);
    }
  }
#endif
  memcpy(out + done, in + done, bytes - done);
}

static void run_worker(GifWorker& worker) {
  const int32_t rowBytes = worker.width * 4;
  for (;;) {
    QueuedFrame frame;
    {
      std::unique_lock<std::mutex> hold(worker.lock);
      worker.frameQueued.wait(hold, [&] { return !worker.waiting.empty() || worker.stopping; });
      if (worker.waiting.empty()) return;  // stopping, and every frame is encoded
      frame = worker.waiting.front();
      worker.waiting.pop_front();
    }
    const uint8_t* pixels = frame.valid ? worker.buffers[size_t(frame.buffer)].data() : nullptr;
    add_gif_frame(worker.encoder, pixels, frame.delay, frame.maxDepth, rowBytes);
    {
      std::lock_guard<std::mutex> hold(worker.lock);
      worker.freeBuffers.push_back(frame.buffer);
    }
    worker.bufferFreed.notify_one();
  }
}

GifWorker* start_gif_worker(int32_t width, int32_t height, int32_t queueFrames) {
  GifWorker* worker = new (std::nothrow) GifWorker{};
  if (!worker) return nullptr;
  if (!start_gif(worker->encoder, width, height)) {
    delete worker;
    return nullptr;
  }
  worker->width = width;
  worker->height = height;
  try {
    worker->buffers.resize(size_t(std::max(1, queueFrames)));
    for (size_t b = 0; b < worker->buffers.size(); ++b) {
      worker->buffers[b].resize(size_t(width) * size_t(height) * 4);
      worker->freeBuffers.push_back(int32_t(b));
    }
    worker->thread = std::thread(run_worker, std::ref(*worker));
  } catch (const std::bad_alloc&) {
    finish_gif_worker(worker);
    return nullptr;
  } catch (const std::system_error&) {
    finish_gif_worker(worker);
    return nullptr;
  }
  return worker;
}

void submit_gif_frame(GifWorker& worker, const uint8_t* pixels, int32_t rowBytes, int32_t delay, int32_t maxDepth) {
  int32_t buffer;
  {
    std::unique_lock<std::mutex> hold(worker.lock);
    worker.bufferFreed.wait(hold, [&] { return !worker.freeBuffers.empty(); });
    buffer = worker.freeBuffers.back();
    worker.freeBuffers.pop_back();
  }
  // The copy happens outside the lock: the buffer belongs to this thread until queued.
  bool valid = pixels && int64_t(rowBytes) >= int64_t(worker.width) * 4;
  if (valid) {
    uint8_t* out = worker.buffers[size_t(buffer)].data();
    size_t packedRow = size_t(worker.width) * 4;
    for (int32_t y = 0; y < worker.height; ++y)
      copy_row(out + packedRow * size_t(y), pixels + size_t(rowBytes) * size_t(y), packedRow);
#if defined(__SSE2__)
    _mm_sfence();  // the streaming stores are done before the frame is queued
#endif
  }
  {
    std::lock_guard<std::mutex> hold(worker.lock);
    worker.waiting.push_back(QueuedFrame{buffer, delay, maxDepth, valid});
    worker.peakWaiting = std::max(worker.peakWaiting, int32_t(worker.waiting.size()));
  }
  worker.frameQueued.notify_one();
}

GifBytes finish_gif_worker(GifWorker* worker) {
  if (!worker) return GifBytes{};
  if (worker->thread.joinable()) {
    {
      std::lock_guard<std::mutex> hold(worker->lock);
      worker->stopping = true;
    }
    worker->frameQueued.notify_one();
    worker->thread.join();
  }
  GifBytes bytes = finish_gif(worker->encoder);
  delete worker;
  return bytes;
}

int32_t peak_gif_worker_queue(const GifWorker& worker) {
  std::lock_guard<std::mutex> hold(const_cast<GifWorker&>(worker).lock);
  return worker.peakWaiting;
}
