// Faults: why something the game cannot do without could not be loaded or
// opened. Loaders (images, fonts, shaders, the window) return true, or false
// with a Fault; they print nothing and never end the process. Only start-up
// turns a Fault into its message and exit status, with report_fault.
//
//   Fault fault;
//   if (!create_program("res/blit.vert", "res/blit.frag", program, fault)) return report_fault(fault);
//
//   // in a loader:
//   if (!text) return broken(fault, "buffer", "cannot read the file " + std::string(path));
//   if (!ok) return refused(fault, "Error while compiling program: " + log + "\n");
#pragma once

#include <string>

enum class FaultKind {
  Refused,  // a library or the driver said no (no window, a shader that does not compile): exit status 1
  Broken,   // a data file missing, unreadable or malformed, or no GL context: a fatal assertion, exit status 3
};

struct Fault {
  FaultKind kind;
  std::string reason;  // Refused: the text as printed; Broken: the line under the assertion, naming the file
  const char* check;   // Broken: the failed expression the assertion names ("pixels", "font.tex.handle")
  const char* file;    // Broken: where the loader found it
  int line;
};

// Fill `fault` and return false, so a loader can `return refused(...)`.
bool refused(Fault& fault, std::string text);
bool broken(Fault& fault, const char* check, std::string reason, const char* file = __builtin_FILE(),
            int line = __builtin_LINE());

// Prints the fault and gives the exit status it calls for: Refused prints its
// text on standard output and returns 1; Broken is the fatal assertion
// (check.h) naming `check`, the loader's file and line, then the reason: the
// process stops at once with status 3.
int report_fault(const Fault& fault);
