// Fatal assertions for programming errors and broken data files.
//
//   CHECK(index < len);                         // prints the expression, file and line, then stops
//   CHECK_MSG(pixels, "cannot load %s", path);  // the same, plus a line that says what went wrong
//
// The process stops with exit status 3 after flushing standard output, so the
// log written so far is kept and no core dump is left behind. Expected
// conditions (a missing settings file, a failed audio device) are not checked
// this way: they are logged and the game goes on.
#pragma once

#include <cstdio>  // on mingw, names the printf in use (__MINGW_PRINTF_FORMAT)

// Format checks for printf-style functions, by the rules of the printf the
// program really calls (mingw's own, which knows %zu, on Windows).
#if defined(__MINGW32__)
#define PRINTF_LIKE(formatIndex, firstArgument) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#else
#define PRINTF_LIKE(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif

[[noreturn]] void fatal_assertion(const char* expression, const char* file, int line);
[[noreturn]] void fatal_assertion_msg(const char* expression, const char* file, int line, const char* format, ...)
    PRINTF_LIKE(4, 5);

#define CHECK(expr) ((expr) ? (void)0 : fatal_assertion(#expr, __FILE__, __LINE__))
#define CHECK_MSG(expr, ...) ((expr) ? (void)0 : fatal_assertion_msg(#expr, __FILE__, __LINE__, __VA_ARGS__))
