// Canvas presentation's GL work: shows the software canvas in the window, scaled
// to fit with bars on the short sides, through the blit shader (res/blit.*).
// The host's presentation (present.h) runs it for the app; the tests and the
// benchmarks call it on a bare window.
//
//   GLuint blit;                                  // once, at start-up (shader.h)
//   if (!create_program("res/blit.vert", "res/blit.frag", blit, fault)) ...  // start-up reports the fault
//   DrawableSize size = prepare_window(window);  // every frame, before composing
//   ... compose into canvas ...
//   draw_canvas(canvas, blit, size.w, size.h);
//   check_gl_error("draw_canvas()");
#pragma once

#include "pixel.h"

#include <glad/gl.h>

struct SDL_Window;

struct DrawableSize {
  int w;  // drawable pixels, not screen coordinates (they differ on high-density displays)
  int h;
};

// Where the canvas lands: the quad spans [-ax, ax] x [-ay, ay] in normalised
// device coordinates and shows texture coordinates [u0, u1] x [v0, v1] of the
// whole bordered block (v0 at the top).
struct BlitQuad {
  float ax, ay;
  float u0, u1;
  float v0, v1;
  float scale;  // window pixels per canvas pixel
};

// Aspect fit of a W x H canvas with border B into a dw x dh drawable.
BlitQuad blit_quad(int dw, int dh, int W, int H, int B);

// Viewport, GL state and the clear that open every frame; returns the drawable
// size. Blending, depth testing and culling end up off, so nothing the Imm
// renderer or the debug UI left on in the last frame reaches the blit.
DrawableSize prepare_window(SDL_Window* window);

// Uploads the whole canvas block (border included) into a texture made for this
// frame and draws it with the blit program; every GL object it makes is
// deleted before it returns. Leaves the blit program current.
void draw_canvas(const Canvas& canvas, GLuint blitProgram, int dw, int dh);
