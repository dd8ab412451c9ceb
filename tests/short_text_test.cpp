// Comparing and searching short texts, at every length around the word sizes used.
#include "short_text.h"

#include <gtest/gtest.h>

#include <string>

namespace renumber {
namespace {

TEST(same_bytes, tells_equal_from_different_texts_of_every_length) {
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string a(length, 'a');
    // The second string has its own storage, so equality must come from the bytes, not a shared
    // address.
    EXPECT_TRUE(same_bytes(a, std::string(length, 'a'))) << length;
    // Here `a` is a prefix of the other text, so only the sizes tell them apart.
    EXPECT_FALSE(same_bytes(a, std::string(length + 1, 'a'))) << length;
    // Moving one changed byte through every offset exposes a comparison that skips any part, such
    // as a tail shorter than a word.
    for (std::size_t differing = 0; differing < length; ++differing) {
      std::string b = a;
      b[differing] = 'b';
      EXPECT_FALSE(same_bytes(a, b)) << length << " " << differing;
    }
  }
}

TEST(find_near_byte, finds_the_first_one_or_none) {
  // "]" stands at offsets 2 and 4; a search that returned the last match would give 4.
  EXPECT_EQ(find_near_byte("12]3]", ']'), 2u);
  EXPECT_EQ(find_near_byte("]", ']'), 0u);
  EXPECT_EQ(find_near_byte("123", ']'), std::string_view::npos);
  EXPECT_EQ(find_near_byte("", ']'), std::string_view::npos);
}

}  // namespace
}  // namespace renumber
