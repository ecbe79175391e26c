// Imm on a real GL context: init, begin's transform and state, and flush —
// which must make no GL call at all while nothing is queued.
#include "gl_window.h"
#include "imm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Every entry point of the generated loader: the pointers can be swapped for a
// counting stand-in, so "no GL call" is checked against all of GL, not a list
// of the calls we expect.
int glCalls = 0;
uintptr_t count_gl_call() {  // called through mismatched pointer types; returns 0 for GL's integer results
  glCalls++;
  return 0;
}

struct GlCallCounter {
  std::vector<std::pair<void**, void*>> saved;
  GlCallCounter() {
#define GL_FN(name)                                                                  \
  saved.push_back({reinterpret_cast<void**>(&name), reinterpret_cast<void*>(name)}); \
  name = reinterpret_cast<decltype(name)>(reinterpret_cast<void (*)(void)>(&count_gl_call));
#include "gl_functions.inc"
#undef GL_FN
    glCalls = 0;
  }
  ~GlCallCounter() {
    for (auto& s : saved) *s.first = s.second;
  }
};

class ImmTest : public testing::Test {
 protected:
  GlWindow win;
  Imm imm = {};
  void SetUp() override {
    win = open_gl_window(320, 180);
    if (!win.window) GTEST_SKIP() << "no GL window (no display?)";
    Fault fault;
    ASSERT_TRUE(imm.init(500, fault)) << fault.reason;
  }
  void TearDown() override {
    free(imm.vertices);  // Imm lives for the process in the game and has no release of its own
    close_gl_window(win);
  }
};

ImmVertex vertex(float x, float y, uint8_t r, uint8_t g, uint8_t b, float u, float v, float weight) {
  return ImmVertex{x, y, 0.0f, r, g, b, 255, u, v, weight};
}

// Two triangles covering [x0, x1) x [y0, y1) pixels (origin bottom-left), texels [0, tw) x [0, th).
void queue_rect(Imm& imm, float x0, float y0, float x1, float y1, uint8_t r, uint8_t g, uint8_t b, float tw, float th,
                float weight) {
  ImmVertex a = vertex(x0, y0, r, g, b, 0, th, weight), bq = vertex(x1, y0, r, g, b, tw, th, weight);
  ImmVertex cq = vertex(x1, y1, r, g, b, tw, 0, weight), d = vertex(x0, y1, r, g, b, 0, 0, weight);
  ImmVertex six[6] = {a, bq, cq, a, cq, d};
  memcpy(imm.vertices + imm.count, six, sizeof(six));
  imm.count += 6;
}

void clear_frame() {
  glViewport(0, 0, 320, 180);
  glEnable(GL_FRAMEBUFFER_SRGB);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

TEST_F(ImmTest, InitLeavesAnEmptyQueueAndABufferWithoutStorage) {
  EXPECT_EQ(imm.capacity, 500);
  EXPECT_EQ(imm.count, 0);
  EXPECT_NE(imm.program, 0u);
  EXPECT_NE(imm.vertices, nullptr);
  EXPECT_FLOAT_EQ(imm.depth, 1.0f);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(memcmp(imm.transform, identity, sizeof(identity)), 0);
  EXPECT_EQ(imm.texture.handle, 0u);

  GLint size = -1, boundVao = -1, boundBuffer = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundVao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &boundBuffer);
  EXPECT_EQ(boundVao, 0);
  EXPECT_EQ(boundBuffer, 0);
  glBindBuffer(GL_ARRAY_BUFFER, imm.vbo);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  EXPECT_EQ(size, 0);
  // The vertex layout lives in the vertex array: 28-byte stride, colour bytes normalised.
  glBindVertexArray(imm.vao);
  GLint stride = 0, normalised = 0, type = 0, components = 0;
  glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
  glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalised);
  glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
  glGetVertexAttribiv(3, GL_VERTEX_ATTRIB_ARRAY_SIZE, &components);
  EXPECT_EQ(stride, 28);
  EXPECT_EQ(normalised, GL_TRUE);
  EXPECT_EQ(type, GL_UNSIGNED_BYTE);
  EXPECT_EQ(components, 1);
  glBindVertexArray(0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ImmTest, EmptyFlushMakesNoGlCall) {
  imm.begin(320, 180);
  {
    GlCallCounter counter;
    imm.flush();
    EXPECT_EQ(glCalls, 0);
  }
  // The counter does see a flush that has work to do.
  queue_rect(imm, 0, 0, 10, 10, 255, 255, 255, 1, 1, 0);
  {
    GlCallCounter counter;
    imm.flush();
    EXPECT_GT(glCalls, 5);
  }
  EXPECT_EQ(imm.count, 0);
}

TEST_F(ImmTest, BeginSetsThePixelTransformAndState) {
  glEnable(GL_CULL_FACE);
  imm.depth = 0.25f;
  imm.begin(1280, 720);
  const float rows[16] = {0.0015625f, 0, 0, -1, 0, 0.0027777778f, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(imm.transform[i], rows[i]) << "row " << i / 4 << " column " << i % 4;
  EXPECT_EQ(imm.width, 1280);
  EXPECT_EQ(imm.height, 720);
  EXPECT_FLOAT_EQ(imm.depth, 1.0f);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  GLint depthFunc = 0, src = 0, dst = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  glGetIntegerv(GL_BLEND_DST_RGB, &dst);
  EXPECT_EQ(depthFunc, GL_LESS);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(ImmTest, FlushDrawsColouredAndTexturedBatchesInWindowPixels) {
  clear_frame();
  std::string reason;
  ASSERT_TRUE(load_texture(GL_FIXTURES "/quad.png", imm.texture, reason));  // 2 x 2: red, green / blue, grey
  ASSERT_NE(imm.texture.handle, 0u);
  imm.begin(320, 180);
  // A colour-only rectangle low on the left, and the texture, one texel per pixel, at (200, 100).
  queue_rect(imm, 20, 10, 60, 30, 128, 64, 200, 2, 2, 0.0f);
  queue_rect(imm, 200, 100, 202, 102, 255, 255, 255, 2, 2, 1.0f);
  imm.flush();
  EXPECT_EQ(imm.count, 0);
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  std::vector<uint8_t> rgba = read_back(320, 180);
  auto at = [&](int x, int yFromBottom) {
    const uint8_t* p = &rgba[(size_t(179 - yFromBottom) * 320 + x) * 4];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  EXPECT_EQ(at(40, 20), 0x8040C8) << "vertex colours are sRGB like the canvas";
  EXPECT_EQ(at(19, 20), 0x000000);
  EXPECT_EQ(at(40, 31), 0x000000);
  EXPECT_EQ(at(200, 101), 0xFF0000);  // texel row 0 (top of the image) at the top
  EXPECT_EQ(at(201, 101), 0x00FF00);
  EXPECT_EQ(at(200, 100), 0x0000FF);
  EXPECT_EQ(at(201, 100), 0x808080);
}
