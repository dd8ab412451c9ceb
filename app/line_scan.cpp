// The scan behind the pass's fast path. Settings lines stored with CR LF are by far the most
// common, and the scan skips them a block of 16 or 32 bytes at a time: a second load, one byte
// behind the first, lines each byte up with the byte before it, so one comparison of the block
// finds both an LF without CR and a "[" right after an LF.
#include "line_scan.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__) || \
    (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define RENUMBER_HAVE_SSE2 1
#include <emmintrin.h>
#endif
#if defined(RENUMBER_HAVE_SSE2) && (defined(__GNUC__) || defined(__clang__))
// GCC and Clang can build one function for AVX2 and choose it at run time.
#define RENUMBER_HAVE_AVX2 1
#include <immintrin.h>
#endif
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace renumber {
namespace {

// Scans bytewise from `p`, given whether `p` starts a line and whether a CR of the same line
// comes right before it.
const char* scan_bytes(const char* p, const char* end, bool at_line_start, bool after_cr) {
  for (; p < end; ++p) {
    if (at_line_start && *p == '[') return p;
    if (*p == '\n' && !after_cr) return p;
    at_line_start = *p == '\n';
    after_cr = *p == '\r';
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

// The vector scans take `p` > the line start, so that p[-1] is in range. Each returns the first
// byte that needs work, or null with `p` moved to the first byte not yet scanned.
const char* scan_sse2(const char*& p, const char* end) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i bracket = _mm_set1_epi8('[');
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
    const __m128i lone_lf = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(bytes, lf));
    const __m128i header =
        _mm_and_si128(_mm_cmpeq_epi8(before, lf), _mm_cmpeq_epi8(bytes, bracket));
    const unsigned needs_work =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(lone_lf, header)));
    if (needs_work != 0) return p + lowest_bit_index(needs_work);
  }
  return nullptr;
}
#endif

#ifdef RENUMBER_HAVE_AVX2
__attribute__((target("avx2"))) const char* scan_avx2(const char*& p, const char* end) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i bracket = _mm256_set1_epi8('[');
  for (; end - p >= 32; p += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
    const __m256i lone_lf =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(bytes, lf));
    const __m256i header =
        _mm256_and_si256(_mm256_cmpeq_epi8(before, lf), _mm256_cmpeq_epi8(bytes, bracket));
    const unsigned needs_work =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(lone_lf, header)));
    if (needs_work != 0) return p + lowest_bit_index(needs_work);
  }
  return nullptr;
}
#endif

scan_method detect_fastest() {
#ifdef RENUMBER_HAVE_AVX2
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return scan_method::avx2;
#endif
#ifdef RENUMBER_HAVE_SSE2
  return scan_method::sse2;
#else
  return scan_method::bytewise;
#endif
}

const scan_method fastest = detect_fastest();

}  // namespace

scan_method fastest_scan_method() { return fastest; }

bool supports(scan_method method) {
  switch (method) {
    case scan_method::bytewise:
      return true;
    case scan_method::sse2:
      return fastest != scan_method::bytewise;
    case scan_method::avx2:
      return fastest == scan_method::avx2;
  }
  return false;
}

const char* find_line_needing_work(const char* begin, const char* end, scan_method method) {
  if (method == scan_method::bytewise) return scan_bytes(begin, end, true, false);
  if (begin == end || *begin == '[' || *begin == '\n') return begin;
  const char* p = begin + 1;
#ifdef RENUMBER_HAVE_AVX2
  if (method == scan_method::avx2) {
    if (const char* found = scan_avx2(p, end)) return found;
  }
#endif
#ifdef RENUMBER_HAVE_SSE2
  if (const char* found = scan_sse2(p, end)) return found;
#endif
  return scan_bytes(p, end, p[-1] == '\n', p[-1] == '\r');
}

const char* find_line_needing_work(const char* begin, const char* end) {
  return find_line_needing_work(begin, end, fastest);
}

}  // namespace renumber
