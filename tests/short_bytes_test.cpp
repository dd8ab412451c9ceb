// The inline byte work on short runs: every size up to past two words, every position of a
// match or a difference, against the standard library's answers, the bytes around left alone.
#include "short_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace renumber {
namespace {

constexpr std::size_t longest = 40;

// A run of `size` bytes of `filler`, inside a larger string whose bytes around it are `beside`,
// so that a load that left the run would find them.
std::string padded(std::size_t size, char filler, char beside) {
  return std::string(8, beside) + std::string(size, filler) + std::string(8, beside);
}

TEST(short_bytes, find_gives_the_first_match_at_or_after_the_start) {
  for (std::size_t size = 0; size <= longest; ++size) {
    for (std::size_t first = 0; first <= size; ++first) {
      for (std::size_t second = first; second <= size; ++second) {
        std::string bytes = padded(size, 'a', 'I');
        if (first < size) bytes[8 + first] = 'I';
        if (second < size) bytes[8 + second] = 'I';
        const std::string_view text(bytes.data() + 8, size);
        for (std::size_t from = 0; from <= size + 1; ++from) {
          ASSERT_EQ(short_bytes::find(text, from, 'I'), text.find('I', from))
              << "size " << size << ", matches " << first << " and " << second << ", from " << from;
        }
      }
    }
  }
}

TEST(short_bytes, find_takes_every_byte_value_as_itself) {
  // The bytes next to a wanted one in value (and 0x00, 0x80, 0xff) are never taken for it.
  for (int wanted = 0; wanted < 256; ++wanted) {
    std::string bytes(longest, '\0');
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      bytes[at] = static_cast<char>((wanted + 1 + static_cast<int>(at) * 37) % 256);
      if (bytes[at] == static_cast<char>(wanted)) bytes[at] = static_cast<char>(wanted ^ 1);
    }
    bytes[longest - 3] = static_cast<char>(wanted);
    ASSERT_EQ(short_bytes::find(bytes, 0, static_cast<char>(wanted)), longest - 3) << wanted;
  }
}

TEST(short_bytes, same_tells_every_single_difference) {
  for (std::size_t size = 0; size <= longest; ++size) {
    const std::string a = padded(size, 'x', 'a');
    const std::string b = padded(size, 'x', 'b');
    ASSERT_TRUE(short_bytes::same(a.data() + 8, b.data() + 8, size)) << "size " << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string c = b;
      c[8 + at] = 'y';
      ASSERT_FALSE(short_bytes::same(a.data() + 8, c.data() + 8, size))
          << "size " << size << ", difference at " << at;
    }
  }
  EXPECT_FALSE(short_bytes::same(std::string_view("ab"), std::string_view("abc")));
  EXPECT_TRUE(short_bytes::same(std::string_view(), std::string_view()));
}

TEST(short_bytes, copy_writes_the_bytes_and_nothing_around_them) {
  for (std::size_t size = 0; size <= longest; ++size) {
    std::string from(size, ' ');
    for (std::size_t at = 0; at < size; ++at) from[at] = static_cast<char>('A' + at % 26);
    std::string to = padded(size, '.', '#');
    short_bytes::copy(&to[8], from.data(), size);
    ASSERT_EQ(to, std::string(8, '#') + from + std::string(8, '#')) << "size " << size;
  }
}

}  // namespace
}  // namespace renumber
