// A real SDL window with the game's GL context (forward-compatible 3.3 core,
// sRGB capable) for the presentation tests, the shader tool and the benchmark.
#pragma once

#include <SDL.h>
#include <glad/gl.h>

#include <cstdint>
#include <cstdio>
#include <vector>

struct GlWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

// samples > 0 asks for a multisampled back buffer. Returns an empty GlWindow
// (and says why) when there is no display or no such context.
inline GlWindow open_gl_window(int width, int height, int samples = 0) {
  GlWindow w;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return w;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
  w.window = SDL_CreateWindow("Ostrel", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!w.window) {
    fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
    return w;
  }
  w.context = SDL_GL_CreateContext(w.window);
  if (!w.context || !gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress))) {
    fprintf(stderr, "GL context: %s\n", SDL_GetError());
    SDL_DestroyWindow(w.window);
    w.window = nullptr;
  }
  return w;
}

inline void close_gl_window(GlWindow& w) {
  if (w.context) SDL_GL_DeleteContext(w.context);
  if (w.window) SDL_DestroyWindow(w.window);
  w = GlWindow{};
}

// The back buffer as RGBA bytes, rows top-down (GL gives them bottom-up).
inline std::vector<uint8_t> read_back(int width, int height) {
  std::vector<uint8_t> bottomUp(size_t(width) * height * 4), topDown(bottomUp.size());
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  size_t row = size_t(width) * 4;
  for (int y = 0; y < height; y++)
    std::copy(bottomUp.begin() + row * (height - 1 - y), bottomUp.begin() + row * (height - y),
              topDown.begin() + row * y);
  return topDown;
}
