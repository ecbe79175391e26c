// Canvas presentation: window preparation and the per-frame canvas blit.
#include "host/present_gl.h"

#include <SDL.h>

#include <algorithm>

#include "host/gl_surface.h"
#include "shader.h"

BlitQuad blit_quad(int dw, int dh, int W, int H, int B) {
  float tw = float(W + 2 * B);
  float th = float(H + 2 * B);
  BlitQuad q;
  // Half a drawable pixel toward the origin; the blit shader takes it back
  // so that whole-number scales stay exact.
  q.u0 = float(B) / tw - 0.5f / float(dw);
  q.v0 = float(B) / th - 0.5f / float(dh);
  q.u1 = 1.0f - q.u0 - 1.0f / float(dw);
  q.v1 = 1.0f - q.v0 - 1.0f / float(dh);
  q.ax = std::min((float(dh) / float(dw)) / (float(H) / float(W)), 1.0f);
  q.ay = std::min((float(dw) / float(dh)) / (float(W) / float(H)), 1.0f);
  q.scale = std::min(float(dw) / float(W), float(dh) / float(H));
  return q;
}

DrawableSize prepare_window(SDL_Window* window) {
  DrawableSize size = {0, 0};
  SDL_GL_GetDrawableSize(window, &size.w, &size.h);
  glViewport(0, 0, size.w, size.h);
  begin_srgb_drawing(size.w, size.h);  // also: culling and depth test off
  // Imm::begin turns blending on for its own quads; left on, the blit would
  // mix the canvas with the clear colour wherever its alpha is below 255.
  glDisable(GL_BLEND);
  // Linear 0.01: the bars' dark grey once the framebuffer encodes it to sRGB.
  glClearColor(0.01f, 0.01f, 0.01f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return size;
}

void draw_canvas(const Canvas& canvas, GLuint blitProgram, int dw, int dh) {
  const int B = canvas.border;
  const int TW = canvas.width + 2 * B;
  const int TH = canvas.height + 2 * B;
  // stride == TW, so the block's rows are the texture's rows; row 0 is the top border row.
  const uint8_t* block = canvas.pixels - (B * canvas.stride + B) * 4;

  GLuint texture = create_srgb_texture(TW, TH, block);

  BlitQuad q = blit_quad(dw, dh, canvas.width, canvas.height, B);
  const float vertices[6 * 4] = {
      -q.ax, +q.ay, q.u0, q.v0,  //
      +q.ax, +q.ay, q.u1, q.v0,  //
      +q.ax, -q.ay, q.u1, q.v1,  //
      -q.ax, +q.ay, q.u0, q.v0,  //
      +q.ax, -q.ay, q.u1, q.v1,  //
      -q.ax, -q.ay, q.u0, q.v1,
  };

  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_DYNAMIC_DRAW);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUseProgram(blitProgram);
  glUniform2f(glGetUniformLocation(blitProgram, "texSize"), float(TW), float(TH));
  glUniform1f(glGetUniformLocation(blitProgram, "scale"), q.scale);
  glDrawArrays(GL_TRIANGLES, 0, 6);

  glDeleteTextures(1, &texture);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
}
