// The simulation's own exp2: the bullets' decay at every tick length the game
// uses comes out with the very bits glibc's powf gave (the golden replays were
// recorded with those), on every system; elsewhere it is float-exact but for
// rare near-ties; and its edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "portable_math.h"

namespace {

const double LOG2_OF_0_4F = -1.321928073389531;  // log2(double(0.4f)), as the bullets use it

float decay(float h) { return float(portable_exp2(double(h) * LOG2_OF_0_4F)); }

TEST(PortableExp2, BulletDecayAtTheGamesTickLengthsKeepsTheRecordedBits) {
  // 0.4f^h as glibc's powf gave it when the golden replays were recorded:
  // normal speed, slow motion, fast forward, and both held.
  struct Case {
    const char* name;
    float h;
    float recorded;
  } cases[] = {
      {"normal", 1.0f * 0.004f, 0x1.fe207ap-1f},
      {"slow", 0.1f * 0.004f, 0x1.ffcff8p-1f},
      {"fast", 5.0f * 0.004f, 0x1.f6b3ep-1f},
      {"slow and fast", 0.1f * 5 * 0.004f, 0x1.ff1006p-1f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decay(c.h), c.recorded) << c.name;
#if defined(__GLIBC__)
    EXPECT_EQ(decay(c.h), std::pow(0.4f, c.h)) << c.name << ": the C library's powf";
#endif
  }
  EXPECT_DOUBLE_EQ(LOG2_OF_0_4F, std::log2(double(0.4f))) << "the constant is log2 of the float 0.4";
}

TEST(PortableExp2, MatchesADoublePrecisionReferenceRoundedToFloat) {
  // float(pow in double) is the correctly rounded float except within about
  // 1e-16 of a rounding boundary; ours must agree but for such rare ties.
  std::mt19937 random(22);
  std::uniform_real_distribution<float> exponent(0.0f, 2.0f);
  int differ = 0;
  for (int i = 0; i < 200000; i++) {
    float h = exponent(random);
    float ours = decay(h), reference = float(std::pow(double(0.4f), double(h)));
    if (ours != reference) {
      differ++;
      EXPECT_EQ(std::nextafter(ours, reference), reference) << "more than one float apart at h = " << h;
    }
  }
  EXPECT_LE(differ, 2) << "of 200000";
}

TEST(PortableExp2, EdgesOfItsRange) {
  struct Case {
    double x, want;
  } cases[] = {
      {0, 1},       {1, 2},          {-1, 0.5},         {10, 1024},     {-3, 0.125},
      {1023, 0x1p1023}, {-1022, 0x1p-1022}, {-1074, 0x1p-1074}, {1025, INFINITY}, {-1100, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(portable_exp2(c.x), c.want) << "2^" << c.x;
  EXPECT_NEAR(portable_exp2(0.5), std::sqrt(2.0), 4e-16);
  EXPECT_TRUE(std::isnan(portable_exp2(NAN)));
}

}  // namespace
