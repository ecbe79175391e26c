// The music loop's seam and the gunshot's start through the game's audio on
// SDL's disk driver (music_seam.h), with the game's own res/.
#include <gtest/gtest.h>

#include <cstdio>

#include "music_seam.h"

TEST(MusicSeam, LoopTurnsWithoutSilenceAndGunshotStartsOnTime) {
  MusicSeamFigures figures;
  std::string error;
  const char* out = "music-seam-test.raw";
  ASSERT_TRUE(measure_music_seam(out, figures, error)) << error;
  remove(out);
  printf("gunshot onset %.2f ms, music onset %.2f ms, silence at the loop's seam %.2f ms (loop %.6f s)\n",
         figures.gunshotOnsetMs, figures.musicOnsetMs, figures.seamSilenceMs, figures.loopSeconds);
  EXPECT_LE(figures.gunshotOnsetMs, MAX_SILENCE_MS);
  EXPECT_LE(figures.musicOnsetMs, MAX_SILENCE_MS);
  EXPECT_LE(figures.seamSilenceMs, MAX_SILENCE_MS);
}
