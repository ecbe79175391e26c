// GIF capture: Ctrl or GUI + G starts and stops capturing the composed canvas
// into an animated GIF, about 25 frames per second of real time; the stop
// writes "out.gif". Runs on the frame loop's real time, so slow motion,
// restarts and the game-over screen all leave a capture running.
// The frame loop only copies the canvas; a worker thread encodes (lib/gif/gif_worker.h).
//
//   toggle_gif_capture(gif, canvas, path);  // the key
//   advance_gif_timer(gif, dt);             // every frame
//   capture_gif_frame(gif, canvas);         // every frame, after the picture is shown
//   finish_gif_capture(gif, path);          // at shutdown
#pragma once

#include "gif_worker.h"
#include "pixel.h"

const float CAPTURE_PERIOD = 0.04f;  // real seconds between captures
const int32_t CAPTURE_DELAY = 4;     // hundredths of a second per frame in the file
const int32_t CAPTURE_MAX_DEPTH = 15;

struct GifCapture {
  GifWorker* worker;  // null when idle, or when the capture could not start
  bool capturing;
  float gifTimer;  // real seconds owed to the capture
};

// Starts a capture, or stops the running one and writes it to `path`.
void toggle_gif_capture(GifCapture& gif, const Canvas& canvas, const char* path = "out.gif");
void advance_gif_timer(GifCapture& gif, float dt);
// Captures the canvas when a capture is due.
void capture_gif_frame(GifCapture& gif, const Canvas& canvas);
// Writes a running capture before the program ends, so quitting never loses it.
void finish_gif_capture(GifCapture& gif, const char* path = "out.gif");
