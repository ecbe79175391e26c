#include "app/recording.h"

#include <cstdio>

#include "platform.h"

static void write_recording(Recorder& recorder, const char* path) {
  recorder.gifRecording = false;
  GifBytes bytes = finish_gif_worker(recorder.worker);
  recorder.worker = nullptr;
  // Through a temporary file, so a failed write never replaces a good recording.
  if (!write_file_atomically(path, bytes.data, uint64_t(bytes.count))) printf("could not write %s\n", path);
  free_gif_bytes(bytes);
}

void toggle_recording(Recorder& recorder, const Canvas& canvas, const char* path) {
  if (recorder.gifRecording) {
    write_recording(recorder, path);
    return;
  }
  // A start that fails still counts as a recording: its stop writes an empty file.
  recorder.worker = start_gif_worker(canvas.width, canvas.height, GIF_WORKER_QUEUE);
  recorder.gifRecording = true;
  recorder.gifTimer = 0;
}

void advance_recording_timer(Recorder& recorder, float dt) { recorder.gifTimer += dt; }

void capture_frame(Recorder& recorder, const Canvas& canvas) {
  if (recorder.gifTimer > CAPTURE_PERIOD && recorder.gifRecording) {
    if (recorder.worker)
      submit_gif_frame(*recorder.worker, canvas.pixels, canvas.stride * 4, CAPTURE_DELAY, CAPTURE_MAX_DEPTH);
    recorder.gifTimer -= CAPTURE_PERIOD;
  }
}

void finish_recording(Recorder& recorder, const char* path) {
  if (recorder.gifRecording) write_recording(recorder, path);
}
