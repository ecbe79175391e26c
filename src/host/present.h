// Presentation: the frame's picture into the game window. Start-up loads what
// it draws with (the Imm renderer and its font, the blit program for the
// canvas); each frame prepares the window before the canvas is composed, then
// shows the canvas scaled to fit with bars on the short sides, and runs the
// Imm renderer's and the debug UI's frames over it. The GL work is
// present_gl.h's, gl_surface.h's and debug_ui.h's; no GL type reaches the app.
// Main thread, with the window's GL context current.
//
//   Presentation* shown = start_presentation(fault);   // once, after the window and the debug UI
//   prepare_presentation(*shown, window);              // every frame, before composing
//   ... compose into canvas ...
//   present_canvas(*shown, canvas, windowSize);        // the window's size at the frame's start
//   check_presentation("after everything");            // logs a GL error, if one is pending
#pragma once

#include "fault.h"
#include "host/window.h"
#include "pixel.h"

struct Presentation;  // made by start_presentation, lives until the process ends

// Loads the Imm renderer (res/imm.*, 500 vertices) in trace scope "Imm.init", its
// font (res/nova.fnt) in "load_font" and the blit program (res/blit.*). Null
// with the fault as the shader and font loaders give it.
Presentation* start_presentation(Fault& fault);

// Viewport, GL state and the clear that open every frame, at the window's
// drawable size (kept for present_canvas).
void prepare_presentation(Presentation& presentation, GameWindow& window);

// The canvas into the window, then the Imm renderer's frame (in window
// coordinates, `windowSize`) and the debug UI's, last.
void present_canvas(Presentation& presentation, const Canvas& canvas, WindowSize windowSize);

// Logs "GL ERROR DURING <label>: <code>" when the GL has an error pending.
void check_presentation(const char* label);
