// Fuzzes the MP3 gapless reader: any bytes as the start of an MP3. A tag that
// reads must describe a possible file, and the sound found in a decoder's
// output of that file must lie inside it.
#include <cstdint>
#include <initializer_list>

#include "fuzz_check.h"
#include "mp3_gapless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Mp3Gapless info;
  if (!read_mp3_gapless(data, size, info)) return 0;
  FUZZ_EXPECT(info.channels == 1 || info.channels == 2, "%d channels", info.channels);
  FUZZ_EXPECT(info.frameSamples == 576 || info.frameSamples == 1152, "%d samples a frame", info.frameSamples);
  FUZZ_EXPECT(info.sampleRate >= 8000 && info.sampleRate <= 48000, "%d Hz", info.sampleRate);
  FUZZ_EXPECT(mp3_sound_samples(info) > 0, "no sound");
  // As a decoder that keeps the tag's frame and the gap would give it, at the
  // file's rate and converted.
  for (int32_t rate : {info.sampleRate, 48000}) {
    int64_t decoded = (info.audioFrames + 1) * info.frameSamples * rate / info.sampleRate;
    Mp3Span span;
    if (!find_mp3_sound(info, decoded, rate, span)) continue;
    FUZZ_EXPECT(span.start >= 0 && span.length > 0 && span.start + span.length <= decoded,
                "span %lld + %lld of %lld", (long long)span.start, (long long)span.length, (long long)decoded);
  }
  return 0;
}
