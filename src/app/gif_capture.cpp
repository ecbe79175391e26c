#include "app/gif_capture.h"

#include <cstdio>

#include "app/page.h"
#include "platform.h"

static void write_gif(GifCapture& gif, const char* path) {
  gif.capturing = false;
  GifBytes bytes = finish_gif_worker(gif.worker);
  gif.worker = nullptr;
  // Through a temporary file, so a failed write never replaces a good GIF.
  if (write_file_atomically(path, bytes.data, uint64_t(bytes.count)))
    page_file_written(path);
  else
    printf("could not write %s\n", path);
  free_gif_bytes(bytes);
}

void toggle_gif_capture(GifCapture& gif, const Canvas& canvas, const char* path) {
  if (gif.capturing) {
    write_gif(gif, path);
    return;
  }
  // A start that fails still counts as a capture: its stop writes an empty file.
  gif.worker = start_gif_worker(canvas.width, canvas.height, GIF_WORKER_QUEUE);
  gif.capturing = true;
  gif.gifTimer = 0;
}

void advance_gif_timer(GifCapture& gif, float dt) { gif.gifTimer += dt; }

void capture_gif_frame(GifCapture& gif, const Canvas& canvas) {
  if (gif.gifTimer > CAPTURE_PERIOD && gif.capturing) {
    if (gif.worker) submit_gif_frame(*gif.worker, canvas.pixels, canvas.stride * 4, CAPTURE_DELAY, CAPTURE_MAX_DEPTH);
    gif.gifTimer -= CAPTURE_PERIOD;
  }
}

void finish_gif_capture(GifCapture& gif, const char* path) {
  if (gif.capturing) write_gif(gif, path);
}
