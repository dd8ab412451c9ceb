// The few SSE2 operations that the searches and the writer's bulk copy share, where the build
// has SSE2 (every x86-64 build does); RENUMBER_HAVE_SSE2 says whether it has.
#pragma once

#ifdef __SSE2__
#define RENUMBER_HAVE_SSE2 1
#include <emmintrin.h>

namespace renumber::vector_bytes {

// Returns the 16 bytes at `p`, which need not be aligned.
inline __m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Stores 16 bytes at `p`, which need not be aligned.
inline void store(char* p, __m128i bytes) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
}

// Returns 16 copies of `byte`.
inline __m128i all(char byte) { return _mm_set1_epi8(byte); }

// Returns one bit per byte of `matches`, set where the byte's comparison held.
inline unsigned mask_of(__m128i matches) {
  return static_cast<unsigned>(_mm_movemask_epi8(matches));
}

// Returns the index of the lowest set bit of `mask`, which is not 0.
inline unsigned lowest_bit_index(unsigned mask) {
  return static_cast<unsigned>(__builtin_ctz(mask));
}

}  // namespace renumber::vector_bytes

#endif
