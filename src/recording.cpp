#include "recording.h"

#include <cstdio>

#include "platform.h"

static void write_recording(Recorder& recorder, const char* path) {
  recorder.gifRecording = false;
  GifBytes bytes = finish_gif(recorder.encoder);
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
  start_gif(recorder.encoder, canvas.width, canvas.height);
  recorder.gifRecording = true;
  recorder.gifTimer = 0;
}

void advance_recording_timer(Recorder& recorder, float dt) { recorder.gifTimer += dt; }

void capture_frame(Recorder& recorder, const Canvas& canvas) {
  if (recorder.gifTimer > CAPTURE_PERIOD && recorder.gifRecording) {
    add_gif_frame(recorder.encoder, canvas.pixels, CAPTURE_DELAY, CAPTURE_MAX_DEPTH, canvas.stride * 4);
    recorder.gifTimer -= CAPTURE_PERIOD;
  }
}

void finish_recording(Recorder& recorder, const char* path) {
  if (recorder.gifRecording) write_recording(recorder, path);
}
