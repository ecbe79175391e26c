// Section reader, world builder and the shipped section maps.
#include <gtest/gtest.h>

#include "level.h"

TEST(SectionPath, FormatsTheNumber) {
  char* path = section_path(7);
  EXPECT_STREQ(path, "res/section7.json");
  free(path);
}
