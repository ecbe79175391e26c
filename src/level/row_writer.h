// The layout's row writer: SSE2 streaming stores where the compiler offers
// them, plain stores elsewhere; the values written are the same either way.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Writes one grid row front to back. The grid is far larger than any cache
// and is not read again while the level is laid out, so the values go
// straight to memory in whole aligned 16-byte stores: that saves reading each
// line in before it is overwritten, and makes the layout several times faster.
// Values that do not fill a store wait in `pending` for the next piece.
struct RowWriter {
  int32_t* out;  // next store goes here; 16-byte aligned when streaming
  int32_t pending[4];
  int32_t pendingCount;

  explicit RowWriter(int32_t* row) : out(row), pending(), pendingCount(0) {}

  void put_one(int32_t value) {
#if defined(__SSE2__)
    if ((uintptr_t(out) & 15) == 0) {
      pending[pendingCount++] = value;
      if (pendingCount == 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<__m128i*>(pending)));
        out += 4;
        pendingCount = 0;
      }
      return;
    }
#endif
    *out++ = value;
  }

  void put(const int32_t* values, size_t count) {
#if defined(__SSE2__)
    for (; count > 0 && pendingCount > 0; count--) put_one(*values++);
    if ((uintptr_t(out) & 15) == 0)
      for (; count >= 4; count -= 4, values += 4, out += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
#endif
    for (; count > 0; count--) put_one(*values++);
  }

  void fill(int32_t value, size_t count) {
#if defined(__SSE2__)
    for (; count > 0 && pendingCount > 0; count--) put_one(value);
    const __m128i four = _mm_set1_epi32(value);
    if ((uintptr_t(out) & 15) == 0)
      for (; count >= 4; count -= 4, out += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(out), four);
#endif
    for (; count > 0; count--) put_one(value);
  }

  // Writes what still waits; then orders the streamed stores before anything
  // that follows, other threads included.
  void finish() {
    for (int32_t i = 0; i < pendingCount; i++) *out++ = pending[i];
    pendingCount = 0;
#if defined(__SSE2__)
    _mm_sfence();
#endif
  }
};
