// The presentation, the shader helpers and Imm on a real window and GL
// context (Xvfb + Mesa in CI): what lands in the back buffer, read back with
// glReadPixels before the swap.
#include "font.h"
#include "gl_window.h"
#include "host/debug_ui.h"
#include "host/debug_ui_imgui.h"
#include "host/present_gl.h"
#include "host/window.h"
#include "imm.h"
#include "shader.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef GL_TOOL_PATH
#error "GL_TOOL_PATH names the gl_tool program"
#endif
#ifndef GL_FIXTURES
#error "GL_FIXTURES names tests/fixtures/gl"
#endif

namespace {

// The encoding GL_FRAMEBUFFER_SRGB applies to a linear value, as a byte.
int srgb_byte(double linear) {
  double s = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return int(std::lround(s * 255.0));
}

double linear_of(int byte) {
  double s = byte / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// A canvas laid out like the game's: 640 x 360 with a zero 16-pixel border.
struct TestCanvas {
  std::vector<uint8_t> block = std::vector<uint8_t>(672 * 392 * 4, 0);
  Canvas canvas{block.data() + (16 * 672 + 16) * 4, 640, 360, 672, 16};

  void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    uint8_t* p = canvas.pixels + (y * canvas.stride + x) * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  }
  template <typename F>
  void fill(F colourAt) {  // colourAt(x, y, rgb[3])
    for (int y = 0; y < canvas.height; y++)
      for (int x = 0; x < canvas.width; x++) {
        uint8_t c[3];
        colourAt(x, y, c);
        set(x, y, c[0], c[1], c[2]);
      }
  }
};

struct Frame {
  int w, h;
  std::vector<uint8_t> rgba;  // top-down
  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};

// The picture's quad in window pixels: [left, right) x [top, bottom).
struct Extent {
  double left, right, top, bottom;
};

Extent extent_of(int dw, int dh) {
  BlitQuad q = blit_quad(dw, dh, 640, 360, 16);
  return Extent{dw * (1 - q.ax) / 2, dw * (1 + q.ax) / 2, dh * (1 - q.ay) / 2, dh * (1 + q.ay) / 2};
}

// One window of the given size with the blit program built from res/.
class Presentation : public testing::Test {
 protected:
  GlWindow win;
  GLuint blit = 0;

  bool open(int w, int h) {
    win = open_gl_window(w, h);
    if (!win.window) return false;
    Fault fault;
    EXPECT_TRUE(create_program("res/blit.vert", "res/blit.frag", blit, fault)) << fault.reason;
    return true;
  }
  void TearDown() override { close_gl_window(win); }

  Frame present(const TestCanvas& c) {
    DrawableSize size = prepare_window(win.window);
    draw_canvas(c.canvas, blit, size.w, size.h);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return Frame{size.w, size.h, read_back(size.w, size.h)};
  }
};

// Runs gl_tool with the arguments; returns its exit status and its output (both streams).
int run_tool(const std::string& args, std::string& output) {
  std::string command = std::string(GL_TOOL_PATH) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t n;
  output.clear();
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

#define OPEN_OR_SKIP(w, h) \
  if (!open(w, h)) GTEST_SKIP() << "no GL window (no display?)"

TEST_F(Presentation, PictureFillsTheAspectFitAndBarsShowTheClearColour) {
  const int bar = srgb_byte(0.01);
  struct Size {
    int w, h;
  } sizes[] = {{1280, 720}, {1000, 1000}, {1600, 720}, {1000, 563}};
  for (Size s : sizes) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    if (win.window) close_gl_window(win);
    OPEN_OR_SKIP(s.w, s.h);
    // Grey picture, a red top-left corner and a blue bottom-right one, 10 x 10 canvas pixels each.
    TestCanvas c;
    c.fill([](int x, int y, uint8_t* rgb) {
      bool red = x < 10 && y < 10, blue = x >= 630 && y >= 350;
      rgb[0] = red ? 255 : blue ? 0 : 200;
      rgb[1] = red || blue ? 0 : 60;
      rgb[2] = red ? 0 : blue ? 255 : 128;
    });
    Frame f = present(c);
    ASSERT_EQ(f.w, s.w);
    ASSERT_EQ(f.h, s.h);
    Extent e = extent_of(f.w, f.h);
    double scale = blit_quad(f.w, f.h, 640, 360, 16).scale;
    double corner = 10 * scale + 1;

    int wrongBar = 0, wrongPicture = 0, checkedPicture = 0;
    for (int y = 0; y < f.h; y++)
      for (int x = 0; x < f.w; x++) {
        double cx = x + 0.5, cy = y + 0.5;
        const uint8_t* p = f.at(x, y);
        if (cx < e.left || cx > e.right || cy < e.top || cy > e.bottom) {
          wrongBar += p[0] != bar || p[1] != bar || p[2] != bar;
        } else if (cx > e.left + 1 && cx < e.right - 1 && cy > e.top + 1 && cy < e.bottom - 1) {
          bool nearCorner =
              (cx < e.left + corner && cy < e.top + corner) || (cx > e.right - corner && cy > e.bottom - corner);
          if (nearCorner) continue;
          checkedPicture++;
          wrongPicture += p[0] != 200 || p[1] != 60 || p[2] != 128;
        }
      }
    EXPECT_EQ(wrongBar, 0) << "bar pixels that are not " << bar;
    EXPECT_EQ(wrongPicture, 0) << "of " << checkedPicture << " picture pixels";
    EXPECT_GT(checkedPicture, f.w * f.h / 4);

    // The canvas's top-left corner is at the window's top-left: not mirrored either way.
    const uint8_t* topLeft = f.at(int(e.left + 5 * scale), int(e.top + 5 * scale));
    const uint8_t* bottomRight = f.at(int(e.right - 5 * scale), int(e.bottom - 5 * scale));
    const uint8_t* bottomLeft = f.at(int(e.left + 5 * scale), int(e.bottom - 5 * scale));
    EXPECT_EQ(topLeft[0] * 65536 + topLeft[1] * 256 + topLeft[2], 0xFF0000);
    EXPECT_EQ(bottomRight[0] * 65536 + bottomRight[1] * 256 + bottomRight[2], 0x0000FF);
    EXPECT_EQ(bottomLeft[0] * 65536 + bottomLeft[1] * 256 + bottomLeft[2], 0xC83C80);
  }
}

namespace {

const int LO = 40, HI = 220;

// Canvas-pixel edges found along a profile of a LO/HI stripe pattern, in
// window pixels from the profile's first pixel. A pixel between two stripes
// may be a blend (its share of each colour says where the edge lies inside
// it); anything else is reported in `problem`.
std::vector<double> stripe_edges(const std::vector<int>& v, std::string& problem) {
  std::vector<double> edges;
  int lastPure = -1;
  for (int i = 0; i < int(v.size()); i++) {
    bool pure = v[i] == LO || v[i] == HI;
    if (!pure) {
      if (v[i] < LO || v[i] > HI) problem += "pixel " + std::to_string(i) + " is " + std::to_string(v[i]) + " ";
      continue;
    }
    if (lastPure < 0) {
      if (i > 0) problem += "profile starts blended ";
    } else if (v[i] != v[lastPure]) {
      int blended = i - lastPure - 1;
      if (blended == 0) {
        edges.push_back(i);
      } else if (blended == 1) {
        double share = (linear_of(v[i - 1]) - linear_of(v[i])) / (linear_of(v[lastPure]) - linear_of(v[i]));
        edges.push_back(i - 1 + share);
      } else {
        problem += std::to_string(blended) + " blended pixels before " + std::to_string(i) + " ";
      }
    } else if (i - lastPure > 1) {
      problem += "blend inside a stripe at " + std::to_string(i - 1) + " ";
    }
    lastPure = i;
  }
  return edges;
}

struct StripeFit {
  int edges = 0;
  int blended = 0;
  double origin = 0;       // window pixel where canvas pixel 0 starts
  double maxResidual = 0;  // window pixels
};

// Fits edge k of the stripes to origin + k * period and reports how far any edge strays.
StripeFit fit_stripes(const std::vector<int>& v, int first, double quadStart, double period, std::string& problem) {
  StripeFit fit;
  std::vector<double> edges = stripe_edges(v, problem);
  for (int x : v) fit.blended += x != LO && x != HI;
  fit.edges = int(edges.size());
  if (edges.empty()) return fit;
  int k0 = int(std::lround((first + edges[0] - quadStart) / period));
  double sum = 0;
  for (size_t n = 0; n < edges.size(); n++) sum += first + edges[n] - double(k0 + n) * period;
  fit.origin = sum / edges.size();
  for (size_t n = 0; n < edges.size(); n++)
    fit.maxResidual = std::max(fit.maxResidual, std::fabs(first + edges[n] - double(k0 + n) * period - fit.origin));
  return fit;
}

}  // namespace

TEST_F(Presentation, CanvasPixelsStaySharpAtAnyScale) {
  struct Case {
    int w, h;
    int stripe;  // canvas pixels per stripe
    bool wholeScale;
  } cases[] = {
      {1280, 720, 1, true},  {1920, 1080, 1, true}, {1000, 563, 3, false}, {1100, 619, 3, false},
      {1000, 1000, 2, false},
      // Whole-number scales with bars: the quad no longer fills the window, so
      // half a window pixel is a different share of it than of the window.
      {1920, 720, 1, true},  {2000, 720, 1, true},  {1280, 1024, 1, true}, {2560, 1080, 1, true},
  };
  for (Case k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h);
    if (win.window) close_gl_window(win);
    OPEN_OR_SKIP(k.w, k.h);
    // Red stripes across, green stripes down, blue 128 everywhere.
    TestCanvas c;
    int stripe = k.stripe;
    c.fill([stripe](int x, int y, uint8_t* rgb) {
      rgb[0] = (x / stripe) % 2 ? HI : LO;
      rgb[1] = (y / stripe) % 2 ? HI : LO;
      rgb[2] = 128;
    });
    Frame f = present(c);
    Extent e = extent_of(f.w, f.h);
    double scale = blit_quad(f.w, f.h, 640, 360, 16).scale;
    double period = stripe * scale;
    // Pixels at least one window pixel inside the quad: the outermost ones may blend with the border.
    int x0 = int(std::ceil(e.left + 1)), x1 = int(std::floor(e.right - 1));
    int y0 = int(std::ceil(e.top + 1)), y1 = int(std::floor(e.bottom - 1));

    int notBlue = 0, mixed = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        const uint8_t* p = f.at(x, y);
        notBlue += p[2] != 128;
        mixed += (p[0] != LO && p[0] != HI) || (p[1] != LO && p[1] != HI);
      }
    EXPECT_EQ(notBlue, 0) << "pixels whose blue is not the canvas's 128";
    // At a whole-number scale every canvas pixel is a block of window pixels of its own colour.
    if (k.wholeScale) {
      EXPECT_EQ(mixed, 0) << "window pixels mixing two canvas pixels";
    }

    for (int axis = 0; axis < 2; axis++) {
      SCOPED_TRACE(axis == 0 ? "across" : "down");
      std::vector<int> profile;
      int across = (y0 + y1) / 2, down = (x0 + x1) / 2;
      if (axis == 0)
        for (int x = x0; x < x1; x++) profile.push_back(f.at(x, across)[0]);
      else
        for (int y = y0; y < y1; y++) profile.push_back(f.at(down, y)[1]);
      std::string problem;
      StripeFit fit = fit_stripes(profile, axis == 0 ? x0 : y0, axis == 0 ? e.left : e.top, period, problem);
      EXPECT_EQ(problem.substr(0, 240), "");
      int stripes = (axis == 0 ? 640 : 360) / stripe;
      EXPECT_GE(fit.edges, stripes - 2);
      // Edges sit where the scale puts them: nearest sampling would stray up to half a pixel.
      EXPECT_LT(fit.maxResidual, 0.2);
      EXPECT_NEAR(fit.origin, axis == 0 ? e.left : e.top, 0.6);
      if (k.wholeScale)
        EXPECT_EQ(fit.blended, 0) << "a whole-number scale needs no blending";
      else
        EXPECT_GT(fit.blended, 0) << "edges between window pixels should be antialiased";
    }
  }
}

TEST_F(Presentation, ColoursComeOutAsTheCanvasHoldsThem) {
  OPEN_OR_SKIP(1280, 720);
  const int values[] = {0, 1, 2, 10, 17, 64, 127, 128, 129, 200, 254, 255};
  TestCanvas c;
  c.fill([&](int x, int y, uint8_t* rgb) {
    int v = values[(x / 40) % 12];
    rgb[0] = uint8_t(v), rgb[1] = uint8_t(255 - v), rgb[2] = uint8_t(v / 2 + y / 3);
  });
  Frame f = present(c);
  for (int i = 0; i < 12; i++) {
    int x = (i * 40 + 20) * 2, y = 2 * 100;
    const uint8_t* p = f.at(x, y);
    int v = values[i];
    EXPECT_EQ(p[0], v) << "canvas value " << v;
    EXPECT_EQ(p[1], 255 - v) << "canvas value " << 255 - v;
    EXPECT_EQ(p[2], v / 2 + 100 / 3) << "canvas value " << v / 2 + 100 / 3;
  }
}

// The game's frame ends with Imm::begin (blending and depth testing on) and the
// debug UI; none of that may reach the next frame's blit. A canvas pixel with
// alpha below 255 shows at its own colour, as in a recording, not blended with
// the clear colour.
TEST_F(Presentation, RendererStateOfTheLastFrameDoesNotReachTheBlit) {
  OPEN_OR_SKIP(1280, 720);
  init_debug_ui_on(win.window);
  ImGui::GetIO().IniFilename = nullptr;
  Imm imm = {};
  Fault fault;
  ASSERT_TRUE(imm.init(500, fault)) << fault.reason;
  TestCanvas c;
  c.fill([](int, int, uint8_t* rgb) { rgb[0] = 200, rgb[1] = 60, rgb[2] = 128; });
  for (int y = 100; y < 200; y++)
    for (int x = 100; x < 300; x++) c.set(x, y, 200, 60, 128, 128);

  Frame frames[2];
  for (Frame& f : frames) {  // two frames: the second follows a whole frame's renderer state
    f = present(c);
    glClear(GL_DEPTH_BUFFER_BIT);
    imm.begin(1280, 720);
    imm.flush();
    glEnable(GL_CULL_FACE);
    run_debug_ui_frame(f.w, f.h);
    SDL_GL_SwapWindow(win.window);
  }
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i == 0 ? "first frame" : "second frame");
    for (int alpha = 0; alpha < 2; alpha++) {
      // Canvas (200, 150) has alpha 128, canvas (400, 300) alpha 255; scale 2.
      const uint8_t* p = alpha == 0 ? frames[i].at(400, 300) : frames[i].at(800, 600);
      EXPECT_EQ(p[0] * 65536 + p[1] * 256 + p[2], 0xC83C80) << (alpha == 0 ? "alpha 128" : "alpha 255");
    }
  }
  free(imm.vertices);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

TEST_F(Presentation, DrawCanvasLeavesNoObjectBehindAndKeepsTheProgram) {
  OPEN_OR_SKIP(640, 360);
  TestCanvas c;
  prepare_window(win.window);
  draw_canvas(c.canvas, blit, 640, 360);
  GLint program = 0, texture = 0, vao = 0, buffer = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  EXPECT_EQ(GLuint(program), blit);
  // Deleting a bound object unbinds it; names of deleted objects are no longer objects.
  EXPECT_EQ(texture, 0);
  EXPECT_EQ(vao, 0);
  EXPECT_EQ(buffer, 0);
  for (GLuint name = 1; name < 16; name++) {
    EXPECT_FALSE(glIsTexture(name)) << name;
    EXPECT_FALSE(glIsBuffer(name)) << name;
    EXPECT_FALSE(glIsVertexArray(name)) << name;
  }
  EXPECT_TRUE(glIsEnabled(GL_FRAMEBUFFER_SRGB));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Presentation, CheckGlErrorLogsOnlyWhatIsPending) {
  OPEN_OR_SKIP(64, 64);
  testing::internal::CaptureStdout();
  check_gl_error("quiet");
  glEnable(0x1234);  // not a capability: GL_INVALID_ENUM (1280)
  check_gl_error("draw_canvas()");
  check_gl_error("after everything");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "GL ERROR DURING draw_canvas(): 1280\n");
}

TEST_F(Presentation, LoadTexture) {
  OPEN_OR_SKIP(64, 64);
  GLuint other = 0;
  glGenTextures(1, &other);
  glBindTexture(GL_TEXTURE_2D, other);
  Texture missing = {1, 1, 1};
  std::string reason;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(load_texture(GL_FIXTURES "/no_such.png", missing, reason));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a loader prints nothing";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a loader prints nothing";
  EXPECT_EQ(reason, "ERROR: Could not load file " GL_FIXTURES "/no_such.png");
  EXPECT_EQ(missing.handle, 0u);
  EXPECT_EQ(missing.width, 0);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), other) << "a failed load must not touch GL";

  Texture t = {};
  ASSERT_TRUE(load_texture(GL_FIXTURES "/quad.png", t, reason));
  ASSERT_NE(t.handle, 0u);
  EXPECT_EQ(t.width, 2);
  EXPECT_EQ(t.height, 2);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), t.handle);
  GLint format = 0, wrap = 0, filter = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(format, GL_SRGB8_ALPHA8);
  EXPECT_EQ(wrap, GL_REPEAT);
  EXPECT_EQ(filter, GL_LINEAR);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Presentation, LoadFontReadsGlyphsAndItsPage) {
  OPEN_OR_SKIP(64, 64);
  Font font = {};
  Fault fault;
  ASSERT_TRUE(load_font(GL_FIXTURES "/font/tiny.fnt", font, fault)) << fault.reason;
  EXPECT_NE(font.tex.handle, 0u);
  EXPECT_EQ(font.tex.width, 32);
  EXPECT_EQ(font.tex.height, 16);
  EXPECT_EQ(font.lineHeight, 18);
  EXPECT_EQ(font.glyphs['A'].x, 10);
  EXPECT_EQ(font.glyphs['A'].xadvance, 9);
  EXPECT_EQ(font.glyphs['B'].xoffset, -1);
  free(font.glyphs);
}

// Start-up steps that end the process: exit status and message, run in a child.
TEST(StartupFailures, ShadersAndFonts) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const std::string fx = GL_FIXTURES;
  struct Case {
    std::string args;
    int status;
    std::vector<std::string> has;
    std::vector<std::string> hasNot;
  } cases[] = {
      {"program res/blit.vert res/blit.frag", 0, {"program built"}, {"Error"}},
      // Stops at the vertex shader: the broken fragment shader is never compiled.
      {"program " + fx + "/bad_syntax.vert " + fx + "/bad_syntax.frag",
       1,
       {"Error while compiling vertex shader: "},
       {"fragment shader", "program built"}},
      {"program res/blit.vert " + fx + "/bad_syntax.frag", 1, {"Error while compiling fragment shader: "}, {}},
      {"program " + fx + "/link_out.vert " + fx + "/link_in.frag", 1, {"Error while compiling program: "}, {}},
      {"program " + fx + "/none.vert res/blit.frag", 3, {fx + "/none.vert"}, {}},
      {"font " + fx + "/font/tiny.fnt", 0, {"font loaded 32x16"}, {}},
      {"font " + fx + "/font/empty.fnt", 1, {"ERROR: Could not load file " + fx + "/font/empty.fnt\n"}, {}},
      {"font " + fx + "/font/missing_page.fnt",
       3,
       {"ERROR: Could not load file " + fx + "/font/no_such_page.png\n", "font.tex.handle"},
       {}},
      // "../quad.png" exists, but a font may not reach out of its folder.
      {"font " + fx + "/font/escaping_page.fnt", 3, {"font.tex.handle"}, {"font loaded"}},
      {"font " + fx + "/font/none.fnt", 3, {fx + "/font/none.fnt"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    EXPECT_EQ(run_tool(c.args, out), c.status) << out;
    for (const std::string& s : c.has) EXPECT_NE(out.find(s), std::string::npos) << "missing: " << s << "\n" << out;
    for (const std::string& s : c.hasNot) EXPECT_EQ(out.find(s), std::string::npos) << "unexpected: " << s;
  }
}
