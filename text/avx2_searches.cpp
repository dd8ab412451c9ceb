// The one place that knows the processor: the byte and lone-LF searches in AVX2, 32 bytes a block,
// the check that the processor has AVX2 and that the system saves its registers, and the choice,
// made once at start, between them and the SSE2 searches. The build compiles this file on x86
// alone, and not at all with RENUMBER_AVX2 off (text/CMakeLists.txt); without it the searches
// are the SSE2 ones, called directly.
#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>

#include "stored_text.h"

namespace renumber {
namespace {

using stored_text::carriage_return;
using stored_text::line_feed;

#define RENUMBER_TARGET_AVX2 __attribute__((target("avx2")))
#define RENUMBER_TARGET_XSAVE __attribute__((target("xsave")))

RENUMBER_TARGET_AVX2 __m256i load_32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
RENUMBER_TARGET_AVX2 std::uint32_t mask_of_32(__m256i matches) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(matches));
}
RENUMBER_TARGET_AVX2 __m256i lone_line_feeds_32(const char* block) {
  return _mm256_andnot_si256(
      _mm256_cmpeq_epi8(load_32(block - 1), _mm256_set1_epi8(carriage_return)),
      _mm256_cmpeq_epi8(load_32(block), _mm256_set1_epi8(line_feed)));
}
unsigned lowest_bit_index(std::uint32_t mask) { return static_cast<unsigned>(__builtin_ctz(mask)); }
unsigned lowest_bit_index_64(std::uint64_t mask) {
  return static_cast<unsigned>(__builtin_ctzll(mask));
}

// Returns the first byte in [p, end), at least 32 of them, that `marks` marks in the 32-byte block
// it is given, or `end`: the loop that both AVX2 searches share, two blocks a round, one test for
// both.
template <typename block_marks>
RENUMBER_TARGET_AVX2 const char* first_marked_avx2(const char* p, const char* end,
                                                   block_marks marks) {
  for (; end - p >= 64; p += 64) {
    const __m256i first = marks(p);
    const __m256i second = marks(p + 32);
    const __m256i either = _mm256_or_si256(first, second);
    if (!_mm256_testz_si256(either, either)) {
      return p + lowest_bit_index_64(mask_of_32(first) | std::uint64_t{mask_of_32(second)} << 32);
    }
  }
  if (end - p >= 32) {
    if (const std::uint32_t found = mask_of_32(marks(p))) return p + lowest_bit_index(found);
    p += 32;
  }
  if (p == end) return end;
  // The last block ends at the end: the bytes it shares with the one before held no mark.
  const std::uint32_t found = mask_of_32(marks(end - 32));
  return found != 0 ? end - 32 + lowest_bit_index(found) : end;
}

// Marks the bytes of a block that are `wanted`.
struct wanted_bytes_32 {
  __m256i target;
  RENUMBER_TARGET_AVX2 __m256i operator()(const char* block) const {
    return _mm256_cmpeq_epi8(load_32(block), target);
  }
};

// Marks the LFs of a block that have no CR right before them.
struct lone_line_feeds_in_32 {
  RENUMBER_TARGET_AVX2 __m256i operator()(const char* block) const {
    return lone_line_feeds_32(block);
  }
};

RENUMBER_TARGET_AVX2 const char* find_byte_avx2(const char* begin, const char* end, char wanted) {
  if (end - begin < 32) return find_byte_sse2(begin, end, wanted);
  return first_marked_avx2(begin, end, wanted_bytes_32{_mm256_set1_epi8(wanted)});
}

RENUMBER_TARGET_AVX2 const char* find_lone_line_feed_avx2(const char* begin, const char* end) {
  if (end - begin < 33) return find_lone_line_feed_sse2(begin, end);
  if (*begin == line_feed) return begin;
  return first_marked_avx2(begin + 1, end, lone_line_feeds_in_32{});
}

// The register state the system saves for a program: AVX2 needs the vector registers' upper
// halves (YMM) and the SSE ones.
RENUMBER_TARGET_XSAVE bool system_saves_avx_registers() noexcept {
  constexpr unsigned long long sse_and_ymm_state = 0x6;
  return (_xgetbv(0) & sse_and_ymm_state) == sse_and_ymm_state;
}

// True if the processor has AVX2 and the system lets a program use it: read once, at start.
// Three CPUID queries, where __builtin_cpu_supports has libgcc read every feature first, about
// ten, each a trap to the hypervisor on a virtual machine: 0.99 of the time on a 1 KB menu file.
bool has_avx2() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  constexpr unsigned features_leaf = 1, extended_features_leaf = 7;
  if (static_cast<unsigned>(__get_cpuid_max(0, nullptr)) < extended_features_leaf) return false;
  __cpuid(features_leaf, eax, ebx, ecx, edx);
  constexpr unsigned osxsave = 1U << 27, avx = 1U << 28;
  if ((ecx & osxsave) == 0 || (ecx & avx) == 0 || !system_saves_avx_registers()) return false;
  __cpuid_count(extended_features_leaf, 0, eax, ebx, ecx, edx);
  constexpr unsigned avx2 = 1U << 5;
  return (ebx & avx2) != 0;
}
const bool use_avx2 = has_avx2();

}  // namespace

// AVX2 where the processor has it: against the SSE2 searches alone, 0.96 of the CPU time on 200 MB
// and 0.97 with every header renumbered (0.95 and 0.99 of the wall time); on 2 MB the same within
// noise (15 pairs, a same-binary control 0.99 to 1.01).
const byte_search find_byte = use_avx2 ? find_byte_avx2 : find_byte_sse2;
const line_feed_search find_lone_line_feed =
    use_avx2 ? find_lone_line_feed_avx2 : find_lone_line_feed_sse2;

}  // namespace renumber
