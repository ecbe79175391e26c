// The browser's GL surface. WebGL2 has no sRGB default framebuffer and no
// GL_FRAMEBUFFER_SRGB switch, so each frame is drawn into a framebuffer object
// with a 4x multisampled SRGB8_ALPHA8 colour buffer (which encodes writes and
// blends in linear light, as the desktop's framebuffer does). At the end it is
// resolved into a single-sampled SRGB8_ALPHA8 texture (a resolve needs equal
// formats) and drawn onto the page's canvas by a last pass that samples it
// (decoded to linear) and encodes it back to sRGB bytes.
#include "host/gl_surface.h"

#include <SDL.h>
#include <glad/gl.h>

#include "check.h"
#include "shader.h"

namespace {

struct Surface {
  int width = 0, height = 0;
  GLuint drawFramebuffer = 0, colour = 0, depth = 0;  // multisampled
  GLuint resolveFramebuffer = 0, resolved = 0;        // one sample, a texture
  GLuint encodeProgram = 0, emptyVertexArray = 0;
};
Surface surface;

const char* const ENCODE_VERT =
    "#version 300 es\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"  // one triangle over the screen
    "  uv = corner;\n"
    "  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
const char* const ENCODE_FRAG =
    "#version 300 es\n"
    "precision highp float;\n"
    "in vec2 uv;\n"
    "out vec4 colour;\n"
    "uniform sampler2D frame;\n"
    "vec3 encode(vec3 c) {\n"
    "  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));\n"
    "}\n"
    "void main() {\n"
    "  vec4 linear = texture(frame, uv);\n"
    "  colour = vec4(encode(linear.rgb), 1.0);\n"
    "}\n";

void build_encode_pass() {
  // Built into the program, not a data file: a broken one is a programming error.
  GLuint vert = 0, frag = 0;
  Fault fault = {};
  CHECK_MSG(compile_shader(GL_VERTEX_SHADER, ENCODE_VERT, vert, fault), "%s", fault.reason.c_str());
  CHECK_MSG(compile_shader(GL_FRAGMENT_SHADER, ENCODE_FRAG, frag, fault), "%s", fault.reason.c_str());
  surface.encodeProgram = glCreateProgram();
  glAttachShader(surface.encodeProgram, vert);
  glAttachShader(surface.encodeProgram, frag);
  glLinkProgram(surface.encodeProgram);
  glDeleteShader(vert);
  glDeleteShader(frag);
  glGenVertexArrays(1, &surface.emptyVertexArray);
}

void release_buffers() {
  glDeleteFramebuffers(1, &surface.drawFramebuffer);
  glDeleteFramebuffers(1, &surface.resolveFramebuffer);
  glDeleteRenderbuffers(1, &surface.colour);
  glDeleteRenderbuffers(1, &surface.depth);
  glDeleteTextures(1, &surface.resolved);
}

// Buffers the size of the drawable; remade when the page resizes the canvas.
void make_buffers(int width, int height) {
  if (surface.drawFramebuffer) release_buffers();
  surface.width = width;
  surface.height = height;
  glGenRenderbuffers(1, &surface.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, surface.colour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_SRGB8_ALPHA8, width, height);
  glGenRenderbuffers(1, &surface.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, surface.depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, width, height);
  glGenFramebuffers(1, &surface.drawFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, surface.drawFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface.depth);

  glGenTextures(1, &surface.resolved);
  glBindTexture(GL_TEXTURE_2D, surface.resolved);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_SRGB8_ALPHA8, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenFramebuffers(1, &surface.resolveFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, surface.resolveFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.resolved, 0);
}

}  // namespace

void request_gl_context() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The page's own canvas only receives the finished picture: no depth, no samples.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
}

void begin_srgb_drawing(int width, int height) {
  if (!surface.encodeProgram) build_encode_pass();
  if (width != surface.width || height != surface.height || !surface.drawFramebuffer) make_buffers(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, surface.drawFramebuffer);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

void end_srgb_drawing(int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.drawFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface.resolveFramebuffer);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glViewport(0, 0, width, height);
  glUseProgram(surface.encodeProgram);
  glBindVertexArray(surface.emptyVertexArray);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, surface.resolved);
  glUniform1i(glGetUniformLocation(surface.encodeProgram, "frame"), 0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  if (blend) glEnable(GL_BLEND);
  if (depth) glEnable(GL_DEPTH_TEST);
  if (cull) glEnable(GL_CULL_FACE);
}

bool display_paces_frames() { return true; }

bool frame_reads_gl_errors() { return false; }
