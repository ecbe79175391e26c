// Software renderer timings: the tile grid against SDL's own blitter on the
// same tiles, and one whole frame of the game's drawing.
//
//   pixel_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "pixel.h"
#include "draw/tile_grid_draw.h"
#include "trace.h"

namespace {

// Offsets off multiples of 16 so that 41 x 24 cells are visible (the most there can be).
const int OFFSET_X = 16 * 300 + 7;
const int OFFSET_Y = 16 * 10 + 9;

// A sheet laid out like the game's: tiles 0-23 opaque (rock, wall), 24-31
// decorations with about a third of their pixels opaque, the rest transparent.
struct BenchScene {
  std::vector<uint32_t> sheetPixels = std::vector<uint32_t>(128 * 128);
  Tileset sheet;
  std::vector<int32_t> cells;
  TileGrid grid;
  Canvas canvas = make_canvas(640, 360, 16);

  BenchScene() {
    uint32_t state = 99;
    auto next = [&](uint32_t n) {
      state = state * 1664525u + 1013904223u;
      return (state >> 8) % n;
    };
    for (int32_t y = 0; y < 128; y++)
      for (int32_t x = 0; x < 128; x++) {
        int32_t t = y / 16 * 8 + x / 16;
        uint32_t alpha = t < 24 ? 255 : t < 32 ? (next(3) == 0 ? 255 : 0) : 0;
        sheetPixels[size_t(y) * 128 + x] = alpha << 24 | next(0x1000000);
      }
    sheet = make_tileset(Image{sheetPixels.data(), 128, 128}, 16, 16);
    int32_t width = 400, height = 50;
    cells.resize(size_t(width) * height * 3);
    for (size_t i = 0; i < cells.size(); i += 3) {
      cells[i] = int32_t(16 + next(8));      // wall behind
      cells[i + 1] = int32_t(24 + next(8));  // decoration
      cells[i + 2] = int32_t(next(16));      // rock in front
    }
    grid = TileGrid{cells.data(), width, height};
    clear_canvas(canvas);
    trace_start();
  }
};

BenchScene& scene() {
  static BenchScene instance;
  return instance;
}

void BM_DrawTileGrid(benchmark::State& state) {
  BenchScene& s = scene();
  for (auto _ : state) {
    draw_tile_grid(s.canvas, s.grid, s.sheet, OFFSET_X, OFFSET_Y);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 41 * 24 * 3);
}
BENCHMARK(BM_DrawTileGrid);

// The same 41 x 24 x 3 tile copies through SDL_BlitSurface with blending on,
// into the same canvas memory.
void BM_SdlBlitTiles(benchmark::State& state) {
  BenchScene& s = scene();
  SDL_Surface* sheet =
      SDL_CreateRGBSurfaceWithFormatFrom(s.sheetPixels.data(), 128, 128, 32, 128 * 4, SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* target =
      SDL_CreateRGBSurfaceWithFormatFrom(s.canvas.pixels, 640, 360, 32, s.canvas.stride * 4, SDL_PIXELFORMAT_RGBA32);
  SDL_SetSurfaceBlendMode(sheet, SDL_BLENDMODE_BLEND);
  int firstColumn = OFFSET_X / 16, firstRow = OFFSET_Y / 16;
  for (auto _ : state) {
    for (int r = firstRow; r < firstRow + 24; r++)
      for (int c = firstColumn; c < firstColumn + 41; c++)
        for (int layer = 0; layer < 3; layer++) {
          int32_t t = s.cells[(size_t(r) * s.grid.width + c) * 3 + layer];
          SDL_Rect from{t % 8 * 16, t / 8 * 16, 16, 16};
          SDL_Rect to{c * 16 - OFFSET_X, r * 16 - OFFSET_Y, 16, 16};
          SDL_BlitSurface(sheet, &from, target, &to);
        }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 41 * 24 * 3);
  SDL_FreeSurface(target);
  SDL_FreeSurface(sheet);
}
BENCHMARK(BM_SdlBlitTiles);

// The two full-canvas passes of a frame on their own.
void BM_ClearCanvas(benchmark::State& state) {
  BenchScene& s = scene();
  for (auto _ : state) {
    clear_canvas(s.canvas);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearCanvas);

void BM_DarkenCanvas(benchmark::State& state) {
  BenchScene& s = scene();
  for (auto _ : state) {
    darken(s.canvas, 0, 0, 640, 360, 95);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DarkenCanvas);

// Everything a busy frame draws: clear, tiles, 50 sprites, 20 bullets of two
// circles, the shield, a full-canvas darken and two lines of text.
void BM_WholeFrame(benchmark::State& state) {
  BenchScene& s = scene();
  std::vector<uint32_t> spritePixels(32 * 32);
  for (size_t i = 0; i < spritePixels.size(); i++) spritePixels[i] = uint32_t(i % 5 == 0 ? 0 : 255) << 24 | 0x00336699u;
  Image sprite{spritePixels.data(), 16, 32};
  Image ghost{spritePixels.data(), 32, 32};
  Tileset walker = make_tileset(Image{spritePixels.data(), 32, 32}, 16, 32);
  std::vector<uint8_t> fontAlpha(256 * 128);
  for (size_t i = 0; i < fontAlpha.size(); i++) fontAlpha[i] = i % 3 == 0 ? 255 : 0;
  GlyphFont font{fontAlpha.data(), 256, 128, 16, 16, 8, 16};
  int32_t offsetX = OFFSET_X, offsetY = OFFSET_Y;
  WorldView view{s.canvas, offsetX, offsetY};
  float cameraX = float(OFFSET_X + 320) / 8, cameraY = float(OFFSET_Y + 180) / 8;
  for (auto _ : state) {
    clear_canvas(s.canvas);
    draw_tile_grid(s.canvas, s.grid, s.sheet, offsetX, offsetY);
    for (int i = 0; i < 50; i++) {
      float x = cameraX - 38 + float(i % 10) * 8, y = cameraY - 20 + float(i / 10) * 9;
      if (i % 3 == 0)
        draw_sprite(view, ghost, x, y);
      else if (i % 3 == 1)
        draw_sprite_frame(view, walker, x, y, i, i % 2 == 0);
      else
        draw_sprite(view, sprite, x, y);
    }
    for (int i = 0; i < 20; i++) {
      float cx = 20.0f + float(i) * 30.5f, cy = 40.0f + float(i % 7) * 40.25f;
      fill_circle(s.canvas, cx, cy, 6.0f, 0xFF2020FFu);
      fill_circle(s.canvas, cx, cy, 4.4f, 0xFFFFFFFFu);
    }
    fill_triangle(s.canvas, 300, 170, 340, 150, 330, 200);
    darken(s.canvas, 0, 0, 640, 360, 95);
    draw_text(s.canvas, font, 10, 10, 0xFFFFFFFFu, "distance: 12345 meters");
    draw_text(s.canvas, font, 10, 30, 0xFFFFFFFFu, "Press R to try again.");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WholeFrame);

}  // namespace
