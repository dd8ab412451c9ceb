// Searching and comparing the short texts of a header line; these run several times for every
// header of a file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace renumber {
namespace detail {

template <typename word>
bool same_word(const char* x, const char* y) {
  word word_x;
  word word_y;
  std::memcpy(&word_x, x, sizeof(word));
  std::memcpy(&word_y, y, sizeof(word));
  return word_x == word_y;
}

}  // namespace detail

// Returns the index of the first `wanted` in `text`, or npos. For a byte expected within the
// first few: a plain loop beats a call to memchr there.
inline std::size_t find_near_byte(std::string_view text, char wanted) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == wanted) return i;
  }
  return std::string_view::npos;
}

// Returns true if `a` and `b` hold the same bytes. Compares in words, the last ones overlapping
// the ones before, so that no byte is compared on its own unless the texts are under 4 bytes.
inline bool same_bytes(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (x == y) return true;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (!detail::same_word<std::uint64_t>(x + i, y + i)) return false;
    }
    return detail::same_word<std::uint64_t>(x + n - 8, y + n - 8);
  }
  if (n >= 4)
    return detail::same_word<std::uint32_t>(x, y) &&
           detail::same_word<std::uint32_t>(x + n - 4, y + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

}  // namespace renumber
