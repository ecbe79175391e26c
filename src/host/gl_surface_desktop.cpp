// The desktop's GL surface: an OpenGL 3.3 core context whose default
// framebuffer is sRGB-capable and 4x multisampled.
#include "host/gl_surface.h"

#include <SDL.h>
#include <glad/gl.h>

// Forward-compatible core 3.3 drops deprecated calls; the multisample and sRGB-capable requests
// are what begin_srgb_drawing's GL_MULTISAMPLE and GL_FRAMEBUFFER_SRGB act on.
void request_gl_context() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
}

// The size goes unused: the default framebuffer follows the window.
void begin_srgb_drawing(int, int) {
  glEnable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_MULTISAMPLE);
}

// Multisampling and the disabled culling and depth test stay as begun.
void end_srgb_drawing(int, int) { glDisable(GL_FRAMEBUFFER_SRGB); }

bool display_paces_frames() { return false; }

bool frame_reads_gl_errors() { return true; }
