// The music loop's seam and the gunshot's start in the browser build, run
// under Node by scripts/test-web.sh (the browser build has no GoogleTest):
// prints the figures, exits with 1 when one is over the limit, 2 when the
// measurement could not be made.
#include <cstdio>
#include <string>

#include "music_seam.h"

int main() {
  MusicSeamFigures figures;
  std::string error;
  if (!measure_music_seam("/tmp/music-seam-check.raw", figures, error)) {
    fprintf(stderr, "music seam check: %s\n", error.c_str());
    return 2;
  }
  printf("music seam check: gunshot onset %.2f ms, music onset %.2f ms, silence at the loop's seam %.2f ms (loop %.6f s)\n",
         figures.gunshotOnsetMs, figures.musicOnsetMs, figures.seamSilenceMs, figures.loopSeconds);
  bool ok = figures.gunshotOnsetMs <= MAX_SILENCE_MS && figures.musicOnsetMs <= MAX_SILENCE_MS &&
            figures.seamSilenceMs <= MAX_SILENCE_MS;
  if (!ok) fprintf(stderr, "music seam check: over %.1f ms\n", MAX_SILENCE_MS);
  return ok ? 0 : 1;
}
