// Imm: batched immediate-mode GL drawing in window pixels. Vertices queue up
// on the CPU; flush uploads them into one buffer and draws them with one call.
//
//   Imm imm = {};
//   Fault fault;
//   if (!imm.init(500, fault)) ...        // once, with the GL context current; start-up reports the fault
//   if (!load_font("res/nova.fnt", imm.font, fault)) ...
//   imm.begin(winW, winH);                // every frame: screen coordinates, origin bottom-left
//   imm.flush();                          // makes no GL call at all when nothing is queued
#pragma once

#include "font.h"
#include "shader.h"

#include <cstdint>

// One queued vertex, exactly as the vertex buffer holds it (28 bytes).
struct ImmVertex {
  float x, y, z;        // pixels from the bottom-left corner; z is the depth (-1..1, smaller is nearer)
  uint8_t r, g, b, a;   // sRGB colour
  float u, v;           // texels of `texture`
  float textureWeight;  // 0 = colour only, 1 = colour times texture
};
static_assert(sizeof(ImmVertex) == 28, "the vertex buffer layout is 28 bytes per vertex");

struct Imm {
  ImmVertex* vertices;  // CPU-side queue of `capacity` entries
  int32_t capacity;     // most vertices one flush can draw (500 in the game)
  int32_t count;        // vertices queued since the last flush
  GLuint program;       // res/imm.vert + res/imm.frag
  GLuint vao;
  GLuint vbo;           // no storage until the first non-empty flush
  Texture texture;      // bound by the next flush
  float transform[16];  // pixel space to clip space, row by row
  int32_t width;        // size given to the last begin, screen coordinates
  int32_t height;
  Font font;
  float depth;  // depth of the next primitive; 1.0 after init and begin

  // Builds the program from res/imm.vert and res/imm.frag (a shader fault
  // comes back as create_program gives it) and the vertex layout.
  bool init(int32_t capacity, Fault& fault);
  void begin(int32_t width, int32_t height);
  void flush();
};
