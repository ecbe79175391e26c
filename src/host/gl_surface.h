// The window's GL surface: what the desktop and the browser do differently so
// that the same drawing code gives the same colours on both. The desktop draws
// into an sRGB-capable, 4x multisampled default framebuffer with
// GL_FRAMEBUFFER_SRGB on; WebGL2 has neither, so the browser draws into a 4x
// multisampled SRGB8_ALPHA8 framebuffer object and copies it to the page's
// canvas at the end (gl_surface_web.cpp). CMake builds one of the two files.
//
//   request_gl_context();            // before SDL_CreateWindow
//   begin_srgb_drawing(dw, dh);      // each frame, after glViewport, before the clear
//   ... blit, Imm ...                // colours are blended in linear light
//   end_srgb_drawing(dw, dh);        // before the debug UI, whose colours are sRGB already
//   if (frame_reads_gl_errors()) check_gl_error("...");
#pragma once

// Sets the windowing library's GL attributes for this build's context.
void request_gl_context();

// From here on, colours written to the frame are encoded to sRGB.
void begin_srgb_drawing(int drawableWidth, int drawableHeight);

// From here on, colours are written as they are (already sRGB).
void end_srgb_drawing(int drawableWidth, int drawableHeight);

// True when the display paces the frame loop by itself (the browser's
// animation frames), so neither swap_window nor an unfocused frame waits.
bool display_paces_frames();

// True when the frame loop should read GL's error flag every frame. False in
// the browser: reading it waits until the GPU process has run every command
// sent before (most of the frame's work on a slow phone), and the browser's
// console already names each WebGL error with the call that raised it.
bool frame_reads_gl_errors();
