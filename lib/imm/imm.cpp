// Imm batch renderer: program, vertex layout, per-frame state and the flush.
#include "imm.h"

#include "check.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

static const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Every member is zeroed first, so a failed create_program leaves no buffers, no queue and
// capacity 0. The attribute indices 0-3 are fixed here and the offsets come from ImmVertex, so a
// field added to or moved in ImmVertex must be mirrored in these calls.
bool Imm::init(int32_t vertexCapacity, Fault& fault) {
  *this = Imm{};
  if (!create_program("res/imm.vert", "res/imm.frag", program, fault)) return false;
  vertices = static_cast<ImmVertex*>(malloc(size_t(vertexCapacity) * sizeof(ImmVertex)));
  CHECK(vertices);

  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  const GLsizei stride = sizeof(ImmVertex);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImmVertex, x)));
  glEnableVertexAttribArray(0);
  // GL_TRUE normalises the four colour bytes, so 255 arrives as 1.0.
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ImmVertex, r)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImmVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImmVertex, textureWeight)));
  glEnableVertexAttribArray(3);
  // The VAO has already captured vbo for each attribute, so unbinding the array buffer first does
  // not lose it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);

  capacity = vertexCapacity;
  count = 0;
  memcpy(transform, IDENTITY, sizeof(transform));
  depth = 1.0f;
  return true;
}

// Only the scale and offset entries are written; the rest keep init's identity values. Example:
// width 800 maps x = 400 to 2 * 400 / 800 - 1 = 0, the clip-space centre.
void Imm::begin(int32_t frameWidth, int32_t frameHeight) {
  // Pixel (x, y) to clip (2x / width - 1, 2y / height - 1): y up, origin bottom-left.
  transform[0 * 4 + 0] = 2.0f / float(frameWidth);
  transform[1 * 4 + 1] = 2.0f / float(frameHeight);
  transform[0 * 4 + 3] = -1.0f;
  transform[1 * 4 + 3] = -1.0f;
  width = frameWidth;
  height = frameHeight;

  glDepthFunc(GL_LESS);
  glEnable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // Each frame starts at the far end again, so primitives queued later with a smaller depth pass
  // GL_LESS and draw in front.
  depth = 1.0f;
}

void Imm::flush() {
  if (count == 0) return;  // the game's every frame: not even an error check
  CHECK(count <= capacity);

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture.handle);
  glUseProgram(program);
  // The vertices carry texel coordinates; this uniform turns them into 0..1 using the currently
  // set texture's size.
  glUniform2f(glGetUniformLocation(program, "scale"), 1.0f / float(texture.width), 1.0f / float(texture.height));
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // The buffer is resized to exactly count vertices on every flush, so the GPU copy never holds
  // more than this batch.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * GLsizeiptr(sizeof(ImmVertex)), vertices, GL_DYNAMIC_DRAW);
  glUseProgram(program);
  glBindVertexArray(vao);
  // The array is row-major; GL wants columns, so let it transpose.
  glUniformMatrix4fv(glGetUniformLocation(program, "transform"), 1, GL_TRUE, transform);
  glDrawArrays(GL_TRIANGLES, 0, count);
  glBindVertexArray(0);
  glUseProgram(0);
  // The queue empties only after the draw has been issued; vertices queued later start again at
  // index 0.
  count = 0;
  check_gl_error("imm flush");
}
