// Shader programs, textures and GL error checks: the helpers every GL user of
// the game goes through. Needs a current GL 3.3 core context (main thread).
//
//   GLuint blit = 0;
//   Fault fault;
//   if (!create_program("res/blit.vert", "res/blit.frag", blit, fault)) ...  // start-up reports the fault
//   Texture page;
//   std::string reason;
//   if (!load_texture("res/nova_0.png", page, reason)) ...  // sRGB, linear filter, repeat
//   check_gl_error("draw_canvas()");                          // logs the first pending GL error, if any
//
// Nothing here prints or ends the process on a failure: the caller gets the
// reason. A shader file that cannot be read is a broken data file; a shader
// the driver does not compile or link is refused with the driver's log.
#pragma once

#include <glad/gl.h>

#include <cstdint>
#include <string>

#include "fault.h"

struct Texture {
  GLuint handle;   // 0 when loading failed
  int32_t width;   // pixels; 0 when loading failed
  int32_t height;  // pixels; 0 when loading failed
};

// Builds a program from a vertex and a fragment shader file, the vertex shader
// first. A file that cannot be read is Broken ("buffer", "cannot read the file
// PATH"); a stage that does not compile is Refused with "Error while compiling
// vertex shader: LOG\n" (or fragment), a program that does not link with
// "Error while compiling program: LOG\n".
bool create_program(const char* vertPath, const char* fragPath, GLuint& program, Fault& fault);

// Compiles one stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) from NUL-terminated
// source; Refused with the driver's log when it does not compile.
bool compile_shader(GLenum type, const char* source, GLuint& shader, Fault& fault);

// Decodes a PNG as 8-bit RGBA into a GL_SRGB8_ALPHA8 texture left bound to
// GL_TEXTURE_2D. On failure the texture is all zero, GL is untouched and the
// reason is "ERROR: Could not load file PATH".
bool load_texture(const char* path, Texture& texture, std::string& reason);

// Reads glGetError once and prints "GL ERROR DURING <label>: <code>" when set.
// Later errors stay queued for the next check.
void check_gl_error(const char* label);

// A new texture holding width x height RGBA pixels as sRGB (sampled in linear
// light), with linear filtering and repeat wrapping; left bound to
// GL_TEXTURE_2D of the active unit.
GLuint create_srgb_texture(int32_t width, int32_t height, const void* rgba);
