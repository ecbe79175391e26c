// Shader program building, texture loading and GL error logging.
#include "shader.h"

#include "dialect.h"
#include "platform.h"

#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Prints a failed stage's or program's info log and ends the process: a game
// without its shaders has nothing to show.
[[noreturn]] static void exit_with_log(const char* format, const char* stage, char* log) {
  if (stage)
    printf(format, stage, log);
  else
    printf(format, log);
  free(log);
  fflush(stdout);
  exit(1);
}

GLuint compile_shader(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;

  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  char* log = static_cast<char*>(calloc(size_t(length) + 1, 1));
  glGetShaderInfoLog(shader, length, nullptr, log);
  const char* stage = type == GL_VERTEX_SHADER ? "vertex" : type == GL_FRAGMENT_SHADER ? "fragment" : "unknown";
  exit_with_log("Error while compiling %s shader: %s\n", stage, log);
}

// The shader file's text with its "#version" line replaced by this build's
// dialect, so one file serves the desktop and the browser. A file without one
// gets it in front.
static std::string in_this_dialect(const char* text) {
  std::string body = text;
  if (strncmp(text, "#version", 8) == 0) {
    size_t end = body.find('\n');
    body.erase(0, end == std::string::npos ? body.size() : end + 1);
  }
  return std::string(SHADER_VERSION) + "\n" + SHADER_PRELUDE + body;
}

GLuint create_program(const char* vertPath, const char* fragPath) {
  char* vertText = read_entire_file(vertPath);
  char* fragText = read_entire_file(fragPath);
  GLuint vert = compile_shader(GL_VERTEX_SHADER, in_this_dialect(vertText).c_str());
  GLuint frag = compile_shader(GL_FRAGMENT_SHADER, in_this_dialect(fragText).c_str());

  GLuint program = glCreateProgram();
  glAttachShader(program, vert);
  glAttachShader(program, frag);
  glLinkProgram(program);
  // The linked program keeps its code; the stage objects are no longer needed.
  glDetachShader(program, vert);
  glDetachShader(program, frag);
  glDeleteShader(vert);
  glDeleteShader(frag);

  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) {
    free(fragText);
    free(vertText);
    return program;
  }
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  char* log = static_cast<char*>(calloc(size_t(length) + 1, 1));
  glGetProgramInfoLog(program, length, nullptr, log);
  exit_with_log("Error while compiling program: %s\n", nullptr, log);
}

Texture load_texture(const char* path) {
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(path, &width, &height, &channels, 4);
  if (!pixels) {
    fflush(stdout);
    fprintf(stderr, "ERROR: Could not load file %s\n", path);
    fflush(stderr);
    return Texture{0, 0, 0};
  }
  GLuint handle = create_srgb_texture(width, height, pixels);
  stbi_image_free(pixels);
  return Texture{handle, width, height};
}

GLuint create_srgb_texture(int32_t width, int32_t height, const void* rgba) {
  GLuint handle = 0;
  glGenTextures(1, &handle);
  glBindTexture(GL_TEXTURE_2D, handle);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The pixels are sRGB; the sampler decodes them to linear light.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return handle;
}

void check_gl_error(const char* label) {
  GLenum error = glGetError();
  if (error != GL_NO_ERROR) printf("GL ERROR DURING %s: %d\n", label, int(error));
}
