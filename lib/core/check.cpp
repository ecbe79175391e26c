/*
 * Both fatal assertions print the same report on standard error, the message variant adding one
 * formatted line, then end the process with status 3.
 */
#include "check.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

static void report(const char* expression, const char* file, int line) {
  fflush(stdout);
  fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
}

[[noreturn]] static void exit_after_failed_check() {
  fflush(stdout);
  fflush(stderr);
  // _Exit runs no atexit handlers or destructors, so the streams are flushed by hand first.
  _Exit(3);
}

void fatal_assertion(const char* expression, const char* file, int line) {
  report(expression, file, line);
  exit_after_failed_check();
}

void fatal_assertion_msg(const char* expression, const char* file, int line, const char* format, ...) {
  report(expression, file, line);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  exit_after_failed_check();
}
