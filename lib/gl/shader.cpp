// Shader program building, texture loading and GL error logging.
#include "shader.h"

#include "platform.h"

#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A failed stage's or program's info log.
static std::string info_log(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL's log length counts the terminating NUL; one extra byte keeps the buffer terminated even
  // when the driver reports zero or writes nothing.
  std::string log(size_t(length > 0 ? length : 0) + 1, '\0');
  if (program)
    glGetProgramInfoLog(object, length, nullptr, &log[0]);
  else
    glGetShaderInfoLog(object, length, nullptr, &log[0]);
  // Trim at the first NUL so the terminator and unused bytes do not end up inside the fault
  // message.
  log.resize(strlen(log.c_str()));
  return log;
}

bool compile_shader(GLenum type, const char* source, GLuint& shader, Fault& fault) {
  shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return true;
  // Any stage other than vertex or fragment is named "unknown" in the message.
  const char* stage = type == GL_VERTEX_SHADER ? "vertex" : type == GL_FRAGMENT_SHADER ? "fragment" : "unknown";
  return refused(fault, std::string("Error while compiling ") + stage + " shader: " + info_log(shader, false) + "\n");
}

// Reads a shader file; a game without its shaders has nothing to show, so an
// unreadable one is a broken data file.
static bool read_shader(const char* path, std::string& text, Fault& fault) {
  // The file's bytes come back heap-allocated; they are copied into text and released with free.
  char* bytes = try_read_entire_file(path);
  if (!bytes) return broken(fault, "buffer", std::string("cannot read the file ") + path);
  text = bytes;
  free(bytes);
  return true;
}

bool create_program(const char* vertPath, const char* fragPath, GLuint& program, Fault& fault) {
  std::string vertText, fragText;
  // The vertex file is read first, and a failure there stops before the fragment file is touched;
  // read_shader has already filled fault.
  if (!read_shader(vertPath, vertText, fault) || !read_shader(fragPath, fragText, fault)) return false;
  GLuint vert = 0, frag = 0;
  // Vertex compiles before fragment, so a broken vertex stage is the one reported when both are
  // bad.
  if (!compile_shader(GL_VERTEX_SHADER, vertText.c_str(), vert, fault)) return false;
  if (!compile_shader(GL_FRAGMENT_SHADER, fragText.c_str(), frag, fault)) return false;

  program = glCreateProgram();
  glAttachShader(program, vert);
  glAttachShader(program, frag);
  glLinkProgram(program);
  // The linked program keeps its code; the stage objects are no longer needed.
  glDetachShader(program, vert);
  glDetachShader(program, frag);
  glDeleteShader(vert);
  glDeleteShader(frag);

  GLint ok = 0;
  // The link status is queried after the stages are deleted; the program object keeps its own
  // status and info log.
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return true;
  return refused(fault, "Error while compiling program: " + info_log(program, true) + "\n");
}

bool load_texture(const char* path, Texture& texture, std::string& reason) {
  // Zeroed first so every failure path leaves the texture all zero.
  texture = Texture{0, 0, 0};
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels makes stbi expand grey, grey-alpha and RGB files to RGBA; channels only
  // receives the file's own count.
  unsigned char* pixels = stbi_load(path, &width, &height, &channels, 4);
  if (!pixels) {
    reason = std::string("ERROR: Could not load file ") + path;
    return false;
  }
  GLuint handle = create_srgb_texture(width, height, pixels);
  // glTexImage2D has already copied the pixels, so the decoded image can be freed.
  stbi_image_free(pixels);
  texture = Texture{handle, width, height};
  return true;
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
  // Each call returns and clears one error flag; others wait for the next call.
  GLenum error = glGetError();
  if (error != GL_NO_ERROR) printf("GL ERROR DURING %s: %d\n", label, int(error));
}
