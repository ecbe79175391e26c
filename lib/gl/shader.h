// Shader programs, textures and GL error checks: the helpers every GL user of
// the game goes through. Needs a current GL 3.3 core context (main thread).
//
//   GLuint blit = create_program("res/blit.vert", "res/blit.frag");  // exit status 1 on a broken shader
//   Texture page = load_texture("res/nova_0.png");  // sRGB, linear filter, repeat; handle 0 when unreadable
//   check_gl_error("draw_canvas()");                 // logs the first pending GL error, if any
//
// Shader files must exist: an unreadable one stops the program with the
// whole-file read's assertion naming the path.
#pragma once

#include <glad/gl.h>

#include <cstdint>

struct Texture {
  GLuint handle;   // 0 when loading failed
  int32_t width;   // pixels; 0 when loading failed
  int32_t height;  // pixels; 0 when loading failed
};

// Builds a program from a vertex and a fragment shader file. Prints the
// driver's log and exits with status 1 when a stage does not compile or the
// program does not link.
GLuint create_program(const char* vertPath, const char* fragPath);

// Compiles one stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) from NUL-terminated
// source. Prints the driver's log and exits with status 1 on failure.
GLuint compile_shader(GLenum type, const char* source);

// Decodes a PNG as 8-bit RGBA into a GL_SRGB8_ALPHA8 texture left bound to
// GL_TEXTURE_2D. On failure prints "ERROR: Could not load file ..." on stderr
// and returns the all-zero Texture without touching GL.
Texture load_texture(const char* path);

// Reads glGetError once and prints "GL ERROR DURING <label>: <code>" when set.
// Later errors stay queued for the next check.
void check_gl_error(const char* label);

// A new texture holding width x height RGBA pixels as sRGB (sampled in linear
// light), with linear filtering and repeat wrapping; left bound to
// GL_TEXTURE_2D of the active unit.
GLuint create_srgb_texture(int32_t width, int32_t height, const void* rgba);
