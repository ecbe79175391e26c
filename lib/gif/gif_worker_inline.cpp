// The GIF worker's interface for a build without threads (the browser's): each
// submitted frame is encoded at once on the caller's thread. The file is the
// same as the threaded worker's; the frame that submits pays for the encoding.
#include "gif_worker.h"

#include <new>

struct GifWorker {
  GifEncoder encoder;
  int32_t width;
  int32_t height;
};

GifWorker* start_gif_worker(int32_t width, int32_t height, int32_t queueFrames) {
  GifWorker* worker = new (std::nothrow) GifWorker{};
  if (!worker) return nullptr;
  if (!start_gif(worker->encoder, width, height)) {
    delete worker;
    return nullptr;
  }
  worker->width = width;
  worker->height = height;
  return worker;
}

void submit_gif_frame(GifWorker& worker, const uint8_t* pixels, int32_t rowBytes, int32_t delay, int32_t maxDepth) {
  // Refused pixels end the recording here as they do in the threaded worker's encoder.
  add_gif_frame(worker.encoder, pixels, delay, maxDepth, rowBytes);
}

GifBytes finish_gif_worker(GifWorker* worker) {
  if (!worker) return GifBytes{};
  GifBytes bytes = finish_gif(worker->encoder);
  delete worker;
  return bytes;
}

int32_t peak_gif_worker_queue(const GifWorker& worker) { return 0; }
