// GIF encoding on a thread of its own: the caller hands over frames by copying them into
// a small pool of buffers, and one worker thread feeds them to the encoder in the order
// they came. The file is the same as when the frames are added directly.
//
//   GifWorker* worker = start_gif_worker(640, 360, GIF_WORKER_QUEUE);
//   submit_gif_frame(*worker, pixels, rowBytes, 4, 15);   // costs one copy of the frame
//   GifBytes bytes = finish_gif_worker(worker);           // waits for the queue, joins
//
// Memory is bounded: at most queueFrames frames wait for the worker. When all buffers
// hold waiting frames, submit_gif_frame blocks until the worker has taken one.
#pragma once

#include <cstdint>

#include "gif.h"

// Frames that may wait for the worker (each a width × height × 4-byte buffer). Three let
// the encoder lag through a frame that takes several capture periods without making the
// game wait.
const int32_t GIF_WORKER_QUEUE = 3;

struct GifWorker;

// Starts a recording of width × height frames and its worker. Null when the encoder or
// the buffers cannot be allocated or no thread can be started.
GifWorker* start_gif_worker(int32_t width, int32_t height, int32_t queueFrames);

// Copies the frame (rows rowBytes apart) and queues it; waits while the queue is full.
void submit_gif_frame(GifWorker& worker, const uint8_t* pixels, int32_t rowBytes, int32_t delay, int32_t maxDepth);

// Encodes every queued frame, stops the thread, finishes the file and releases the
// worker. The bytes are what finish_gif returns (empty after an encoder failure).
GifBytes finish_gif_worker(GifWorker* worker);

// The most frames that were waiting at once since the start: never above queueFrames.
int32_t peak_gif_worker_queue(const GifWorker& worker);
