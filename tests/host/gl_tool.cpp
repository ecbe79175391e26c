// Runs the GL start-up steps that may fail, reporting a fault as start-up
// does (report_fault), so the window tests can check exit status and messages:
//   gl_tool program VERT FRAG   -> create_program, then "program built"
//   gl_tool font FNT            -> load_font, then "font loaded"
#include "font.h"
#include "gl_window.h"
#include "shader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  GlWindow w = open_gl_window(64, 64);
  if (!w.window) return 2;
  Fault fault;
  if (strcmp(argv[1], "program") == 0 && argc == 4) {
    GLuint program = 0;
    if (!create_program(argv[2], argv[3], program, fault)) return report_fault(fault);
    printf("program built\n");
  } else if (strcmp(argv[1], "font") == 0) {
    Font font = {};
    if (!load_font(argv[2], font, fault)) return report_fault(fault);
    printf("font loaded %dx%d\n", font.tex.width, font.tex.height);
    free(font.glyphs);
  } else {
    return 2;
  }
  close_gl_window(w);
  return 0;
}
