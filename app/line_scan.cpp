// The searches behind the pass's fast path. Settings lines are by far the most common lines, and
// the searches skip them 16 bytes at a time: a second load, one byte behind the first, lines each
// byte up with the byte before it, so one comparison of the block finds an LF without its CR, or
// a header's first byte right after an LF.
#include "line_scan.h"

#include "header_renumberer.h"
#include "stored_text.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define RENUMBER_HAVE_SSE2 1
#include <emmintrin.h>
#endif
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace renumber {
namespace {

using stored_text::carriage_return;
using stored_text::line_feed;

// The bytewise forms, which are also the reference for the vector forms. Each takes the byte
// before `p`, or a line feed where `p` starts a line.
header_search header_start_bytewise(const char* p, const char* end, char before,
                                    bool passed_lone_line_feed) {
  for (; p < end; before = *p++) {
    if (*p == header_start && before == line_feed) return {p, passed_lone_line_feed};
    passed_lone_line_feed |= *p == line_feed && before != carriage_return;
  }
  return {end, passed_lone_line_feed};
}

const char* lone_line_feed_bytewise(const char* p, const char* end, char before) {
  for (; p < end; before = *p++) {
    if (*p == line_feed && before != carriage_return) return p;
  }
  return end;
}

const char* byte_bytewise(const char* p, const char* end, char wanted) {
  for (; p < end; ++p) {
    if (*p == wanted) return p;
  }
  return end;
}

#ifdef RENUMBER_HAVE_SSE2
unsigned lowest_bit_index(unsigned mask) {
#if defined(_MSC_VER) && !defined(__clang__)
  unsigned long index;
  _BitScanForward(&index, mask);
  return static_cast<unsigned>(index);
#else
  return static_cast<unsigned>(__builtin_ctz(mask));
#endif
}

__m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

__m128i all(char byte) { return _mm_set1_epi8(byte); }

unsigned mask_of(__m128i matches) { return static_cast<unsigned>(_mm_movemask_epi8(matches)); }
#endif

}  // namespace

header_search find_header_start(const char* begin, const char* end, scan_method method) {
  if (begin == end || *begin == header_start) return {begin, false};
  bool passed_lone_line_feed = *begin == line_feed;
  const char* p = begin + 1;
#ifdef RENUMBER_HAVE_SSE2
  if (method == scan_method::sse2) {
    const __m128i lf = all(line_feed);
    const __m128i cr = all(carriage_return);
    const __m128i start = all(header_start);
    __m128i lone_line_feeds = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
      const __m128i bytes = load(p);
      const __m128i before = load(p - 1);
      const __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(bytes, lf));
      const unsigned headers =
          mask_of(_mm_and_si128(_mm_cmpeq_epi8(before, lf), _mm_cmpeq_epi8(bytes, start)));
      if (headers != 0) {
        const unsigned index = lowest_bit_index(headers);
        const unsigned lone_before_header = mask_of(lone) & ((1u << index) - 1);
        return {p + index,
                passed_lone_line_feed || mask_of(lone_line_feeds) != 0 || lone_before_header != 0};
      }
      lone_line_feeds = _mm_or_si128(lone_line_feeds, lone);
    }
    passed_lone_line_feed |= mask_of(lone_line_feeds) != 0;
  }
#else
  (void)method;
#endif
  return header_start_bytewise(p, end, p[-1], passed_lone_line_feed);
}

const char* find_lone_line_feed(const char* begin, const char* end, scan_method method) {
  if (begin == end || *begin == line_feed) return begin;
  const char* p = begin + 1;
#ifdef RENUMBER_HAVE_SSE2
  if (method == scan_method::sse2) {
    const __m128i lf = all(line_feed);
    const __m128i cr = all(carriage_return);
    for (; end - p >= 16; p += 16) {
      const unsigned found =
          mask_of(_mm_andnot_si128(_mm_cmpeq_epi8(load(p - 1), cr), _mm_cmpeq_epi8(load(p), lf)));
      if (found != 0) return p + lowest_bit_index(found);
    }
  }
#else
  (void)method;
#endif
  return lone_line_feed_bytewise(p, end, p[-1]);
}

const char* find_byte(const char* begin, const char* end, char wanted, scan_method method) {
  const char* p = begin;
#ifdef RENUMBER_HAVE_SSE2
  if (method == scan_method::sse2) {
    const __m128i target = all(wanted);
    // Two blocks a round: one test of both halves the work of the rounds that find nothing.
    for (; end - p >= 32; p += 32) {
      const __m128i first = _mm_cmpeq_epi8(load(p), target);
      const __m128i second = _mm_cmpeq_epi8(load(p + 16), target);
      const unsigned found = mask_of(_mm_or_si128(first, second));
      if (found != 0) {
        const unsigned in_first = mask_of(first);
        return in_first != 0 ? p + lowest_bit_index(in_first)
                             : p + 16 + lowest_bit_index(mask_of(second));
      }
    }
    if (end - p >= 16) {
      const unsigned found = mask_of(_mm_cmpeq_epi8(load(p), target));
      if (found != 0) return p + lowest_bit_index(found);
      p += 16;
    }
  }
#else
  (void)method;
#endif
  return byte_bytewise(p, end, wanted);
}

}  // namespace renumber
