// Gameplay recording: Ctrl or GUI + G starts and stops capturing the composed
// canvas into an animated GIF, about 25 frames per second of real time; the
// stop writes "out.gif". Runs on the frame loop's real time, so slow motion,
// restarts and the game-over screen all leave a recording running.
// The frame loop only copies the canvas; a worker thread encodes (src/gif_worker).
#pragma once

#include "gif_worker.h"
#include "pixel.h"

const float CAPTURE_PERIOD = 0.04f;  // real seconds between captures
const int32_t CAPTURE_DELAY = 4;     // hundredths of a second per frame in the file
const int32_t CAPTURE_MAX_DEPTH = 15;

struct Recorder {
  GifWorker* worker;  // null when idle, or when the recording could not start
  bool gifRecording;
  float gifTimer;  // real seconds owed to the capture
};

// Starts a recording, or stops the running one and writes it to `path`.
void toggle_recording(Recorder& recorder, const Canvas& canvas, const char* path = "out.gif");
void advance_recording_timer(Recorder& recorder, float dt);
// Captures the canvas when a capture is due.
void capture_frame(Recorder& recorder, const Canvas& canvas);
// Writes a running recording before the program ends, so quitting never loses it.
void finish_recording(Recorder& recorder, const char* path = "out.gif");
