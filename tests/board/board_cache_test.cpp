// Board pages kept in memory: an answer is given again only while nothing
// this process verified has changed and it is younger than its time.
#include "board/board_cache.h"

#include <gtest/gtest.h>

namespace {

TEST(BoardCache, KeepsAnAnswerOnlyForItsVersionAndItsTime) {
  BoardCache cache(1000);
  cache.keep("open/?100+0", 7, 5000, "page");
  struct Case {
    const char* what;
    const char* key;
    int64_t version;
    int64_t nowMs;
    bool found;
  };
  const Case cases[] = {
      {"same version, young", "open/?100+0", 7, 5999, true},
      {"at its time", "open/?100+0", 7, 6000, false},
      {"a run verified since", "open/?100+0", 8, 5001, false},
      {"the clock stepped back", "open/?100+0", 7, 4999, false},
      {"another page", "open/?100+100", 7, 5001, false},
  };
  for (const Case& c : cases) {
    auto json = cache.find(c.key, c.version, c.nowMs);
    EXPECT_EQ(json != nullptr, c.found) << c.what;
    if (json) {
      EXPECT_EQ(*json, "page") << c.what;
    }
  }
}

TEST(BoardCache, StartsOverPastItsCapacityAndKeepsNothingWithNoTime) {
  BoardCache cache(1000, 3);
  for (int i = 0; i < 3; ++i) cache.keep("p" + std::to_string(i), 1, 0, "x");
  EXPECT_TRUE(cache.find("p2", 1, 1));
  cache.keep("p2", 1, 1, "y");  // replacing one is no growth
  EXPECT_EQ(*cache.find("p2", 1, 1), "y");
  EXPECT_TRUE(cache.find("p0", 1, 1));
  cache.keep("p3", 1, 1, "z");  // a fourth: the others go
  EXPECT_FALSE(cache.find("p0", 1, 1));
  EXPECT_TRUE(cache.find("p3", 1, 1));

  BoardCache off(0);
  off.keep("p", 1, 0, "x");
  EXPECT_FALSE(off.find("p", 1, 0));
}

}  // namespace
