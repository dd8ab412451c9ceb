// Short runs of bytes (a header's parts, a few to a few dozen bytes) compared, searched and copied
// inline, eight bytes at a time, where a call to the C library's memcmp, memchr or memcpy costs
// more than the work. The loads never leave the bytes given: a run that is not a multiple of
// eight ends with a load that overlaps the one before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace renumber {
namespace short_bytes {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a word's first byte is its lowest");

inline std::uint64_t load_8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
inline std::uint32_t load_4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// True if the `size` bytes at `a` and at `b` are the same.
inline bool same(const char* a, const char* b, std::size_t size) {
  if (size >= 8) {
    for (std::size_t at = 0; at + 8 < size; at += 8) {
      if (load_8(a + at) != load_8(b + at)) return false;
    }
    return load_8(a + size - 8) == load_8(b + size - 8);
  }
  if (size >= 4) return load_4(a) == load_4(b) && load_4(a + size - 4) == load_4(b + size - 4);
  return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
}

// True if `a` and `b` hold the same bytes.
inline bool same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && same(a.data(), b.data(), a.size());
}

// Copies `size` bytes from `from` to `to`, which do not overlap.
inline void copy(char* to, const char* from, std::size_t size) {
  if (size > 16) {
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    const std::uint64_t first = load_8(from), last = load_8(from + size - 8);
    std::memcpy(to + size - 8, &last, 8);
    std::memcpy(to, &first, 8);
  } else if (size >= 4) {
    const std::uint32_t first = load_4(from), last = load_4(from + size - 4);
    std::memcpy(to + size - 4, &last, 4);
    std::memcpy(to, &first, 4);
  } else if (size > 0) {
    const char first = from[0], middle = from[size / 2], last = from[size - 1];
    to[0] = first;
    to[size / 2] = middle;
    to[size - 1] = last;
  }
}

// The high bit of each byte of `word` that is `byte`, and no other bit.
inline std::uint64_t marks_of(std::uint64_t word, char byte) {
  constexpr std::uint64_t low_7 = 0x7f7f7f7f7f7f7f7f;
  const std::uint64_t zero_where_byte =
      word ^ (std::uint64_t{0x0101010101010101} * static_cast<unsigned char>(byte));
  return ~(((zero_where_byte & low_7) + low_7) | zero_where_byte | low_7);
}

// Returns the index of the first `byte` in `text` at `from` or after it, or npos.
inline std::size_t find(std::string_view text, std::size_t from, char byte) {
  const std::size_t size = text.size();
  if (from >= size) return std::string_view::npos;
  if (size < 8) {
    for (std::size_t at = from; at < size; ++at) {
      if (text[at] == byte) return at;
    }
    return std::string_view::npos;
  }
  std::size_t at = from;
  for (; at + 8 <= size; at += 8) {
    if (const std::uint64_t marks = marks_of(load_8(text.data() + at), byte)) {
      return at + static_cast<std::size_t>(__builtin_ctzll(marks)) / 8;
    }
  }
  if (at == size) return std::string_view::npos;
  // The last eight bytes, without those already looked at.
  const std::size_t last = size - 8;
  const std::uint64_t marks =
      marks_of(load_8(text.data() + last), byte) & (~std::uint64_t{0} << (8 * (at - last)));
  return marks != 0 ? last + static_cast<std::size_t>(__builtin_ctzll(marks)) / 8
                    : std::string_view::npos;
}

}  // namespace short_bytes
}  // namespace renumber
