// The app's presentation on GL: what it draws with, and the frame's GL work in
// its fixed order (present.h).
#include <glad/gl.h>

#include "host/debug_ui.h"
#include "host/gl_surface.h"
#include "host/present.h"
#include "host/present_gl.h"
#include "host/window_sdl.h"
#include "imm.h"
#include "shader.h"
#include "trace.h"

struct Presentation {
  Imm imm;  // begun and flushed every frame, so the debug UI finds the GL state it leaves
  GLuint blitProgram;
  DrawableSize drawable;  // at the last prepare_presentation
};

Presentation* start_presentation(Fault& fault) {
  // The process has one window, so one presentation, for as long as it runs.
  static Presentation presentation;
  Presentation& p = presentation;
  {
    TraceScope scope("Imm.init");
    if (!p.imm.init(500, fault)) return nullptr;
  }
  {
    TraceScope scope("load_font");
    if (!load_font("res/nova.fnt", p.imm.font, fault)) return nullptr;
  }
  if (!create_program("res/blit.vert", "res/blit.frag", p.blitProgram, fault)) return nullptr;
  return &p;
}

void prepare_presentation(Presentation& p, GameWindow& window) { p.drawable = prepare_window(window.window); }

void present_canvas(Presentation& p, const Canvas& canvas, WindowSize windowSize) {
  draw_canvas(canvas, p.blitProgram, p.drawable.w, p.drawable.h);
  if (frame_reads_gl_errors()) check_gl_error("draw_canvas()");
  glClear(GL_DEPTH_BUFFER_BIT);
  p.imm.begin(windowSize.w, windowSize.h);
  p.imm.flush();
  glEnable(GL_CULL_FACE);
  run_debug_ui_frame(p.drawable.w, p.drawable.h);
}

void check_presentation(const char* label) { check_gl_error(label); }
