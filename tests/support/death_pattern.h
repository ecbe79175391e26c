// Death-test patterns that span lines. GoogleTest matches them with POSIX
// regular expressions on Linux but with its own simple ones on Windows, which
// have no groups and whose '.' stops at a line end: there only the last
// pattern is checked.
//
//   EXPECT_EXIT(f(), testing::ExitedWithCode(3), lines_in_order({"pixels", "res/x\\.png"}));
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

inline std::string lines_in_order(std::initializer_list<const char*> patterns) {
#if GTEST_USES_POSIX_RE
  std::string joined;
  for (const char* pattern : patterns) joined += (joined.empty() ? "" : "(.|\n)*") + std::string(pattern);
  return joined;
#else
  return patterns.end()[-1];
#endif
}
