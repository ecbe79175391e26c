// Cost of showing the canvas on a 1280 x 720 window: the presentation alone
// (texture upload + draw, finished with glFinish) and a whole frame's GL part
// (window preparation + presentation + swap), each without and with 4x
// multisampling. Needs a display (Xvfb + llvmpipe on the build machines).
#include "gl_window.h"
#include "host/present_gl.h"
#include "shader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

struct Scene {
  GlWindow win;
  GLuint blit = 0;
  std::vector<uint8_t> block = std::vector<uint8_t>(672 * 392 * 4, 0);
  Canvas canvas{block.data() + (16 * 672 + 16) * 4, 640, 360, 672, 16};

  explicit Scene(int samples) {
    win = open_gl_window(1280, 720, samples);
    if (!win.window) return;
    Fault fault;
    if (!create_program("res/blit.vert", "res/blit.frag", blit, fault)) exit(report_fault(fault));
    for (int y = 0; y < 360; y++)
      for (int x = 0; x < 640; x++) {
        uint8_t* p = canvas.pixels + (y * canvas.stride + x) * 4;
        p[0] = uint8_t(x * 7), p[1] = uint8_t(y * 5), p[2] = uint8_t((x ^ y) * 3), p[3] = 255;
      }
  }
  ~Scene() { close_gl_window(win); }
};

void BM_Present(benchmark::State& state) {
  Scene scene(int(state.range(0)));
  if (!scene.win.window) return state.SkipWithError("no GL window");
  DrawableSize size = prepare_window(scene.win.window);
  for (auto _ : state) {
    draw_canvas(scene.canvas, scene.blit, size.w, size.h);
    glFinish();
  }
}
BENCHMARK(BM_Present)->ArgName("samples")->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frame(benchmark::State& state) {
  Scene scene(int(state.range(0)));
  if (!scene.win.window) return state.SkipWithError("no GL window");
  for (auto _ : state) {
    DrawableSize size = prepare_window(scene.win.window);
    draw_canvas(scene.canvas, scene.blit, size.w, size.h);
    SDL_GL_SwapWindow(scene.win.window);
  }
}
BENCHMARK(BM_Frame)->ArgName("samples")->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
