// The searches behind the pass's fast path. Settings lines are by far the most common lines: the
// byte searches are the C library's, and the lone-LF search skips them 16 bytes at a time, a
// second load, one byte behind the first, lining each byte up with the byte before it.
#include "line_scan.h"

#include <cstring>

#include "header_renumberer.h"
#include "stored_text.h"
#include "vector_bytes.h"

namespace renumber {

using stored_text::carriage_return;
using stored_text::line_feed;
#ifdef RENUMBER_HAVE_SSE2
using namespace vector_bytes;
#endif

const char* find_header_start(const char* begin, const char* end) {
  // A header's first byte is rare inside a line, so the fast search for that byte does most of
  // the work, and each one found is checked for a line start.
  for (const char* p = begin; p < end; ++p) {
    p = find_byte(p, end, header_start);
    if (p == end || p == begin || p[-1] == line_feed) return p;
  }
  return end;
}

const char* find_lone_line_feed(const char* begin, const char* end) {
  if (begin == end || *begin == line_feed) return begin;
  const char* p = begin + 1;
#ifdef RENUMBER_HAVE_SSE2
  if (end - p >= 16) {
    const __m128i lf = all(line_feed);
    const __m128i cr = all(carriage_return);
    const auto lone_lfs = [&](const char* block) {
      return _mm_andnot_si128(_mm_cmpeq_epi8(load(block - 1), cr), _mm_cmpeq_epi8(load(block), lf));
    };
    // Two blocks a round, one test for both.
    for (; end - p >= 32; p += 32) {
      const __m128i first = lone_lfs(p);
      const __m128i second = lone_lfs(p + 16);
      if (mask_of(_mm_or_si128(first, second)) != 0) {
        const unsigned found = mask_of(first) | mask_of(second) << 16;
        return p + lowest_bit_index(found);
      }
    }
    if (end - p >= 16) {
      if (const unsigned found = mask_of(lone_lfs(p))) return p + lowest_bit_index(found);
      p += 16;
    }
    if (p == end) return end;
    // The last block ends at the end: the bytes it shares with the one before held none.
    const unsigned found = mask_of(lone_lfs(end - 16));
    return found != 0 ? end - 16 + lowest_bit_index(found) : end;
  }
#endif
  for (; p < end; ++p) {
    if (*p == line_feed && p[-1] != carriage_return) return p;
  }
  return end;
}

const char* find_byte(const char* begin, const char* end, char wanted) {
  const void* const found = std::memchr(begin, wanted, static_cast<std::size_t>(end - begin));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

}  // namespace renumber
