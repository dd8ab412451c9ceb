// The tests' byte comparison: it tells equal texts from unequal ones at every offset, and reports
// a difference in outputs of megabytes with a few lines, at once.
#include "byte_compare.h"

#include <gtest/gtest.h>

#include <string>

namespace renumber {
namespace {

using testing::same_bytes;

// Checks both the verdict of same_bytes and the text of its failure message, since the other tests
// rely on that message to show where outputs part. Small texts cover NUL bytes, every position and
// unequal lengths. A text of over two million bytes then checks that the message stays short.
TEST(byte_compare, equal_texts_are_the_same) {
  EXPECT_TRUE(same_bytes("", ""));
  EXPECT_TRUE(same_bytes(std::string("a\0b\r\n", 5), std::string("a\0b\r\n", 5)));
}

TEST(byte_compare, a_difference_anywhere_is_found_and_named) {
  const std::string expected = "[AI1]\r\nKey=1\r\n";
  // No "x" occurs in `expected`, so each replacement makes byte `at` the first difference.
  for (std::size_t at = 0; at < expected.size(); ++at) {
    std::string actual = expected;
    actual[at] = 'x';
    const ::testing::AssertionResult result = same_bytes(actual, expected);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("first difference at byte " + std::to_string(at)),
              std::string::npos)
        << result.message();
  }
  // Unequal lengths: a text against a longer one that starts with it, a text without its first
  // byte, and an empty one.
  EXPECT_FALSE(same_bytes(expected, expected + "more"));
  EXPECT_FALSE(same_bytes(expected.substr(1), expected));
  EXPECT_FALSE(same_bytes("", "x"));
}

TEST(byte_compare, megabytes_of_lines_are_reported_in_a_few_lines) {
  std::string expected;
  for (int i = 0; i < 200000; ++i) expected += "Key=" + std::to_string(i) + "\r\n";
  std::string actual = expected;
  // `expected` has no "c", so the first difference is exactly where the insertion starts.
  actual.insert(1000000, "console text\n");
  const ::testing::AssertionResult result = same_bytes(actual, expected);
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_LT(message.size(), 400u) << message;
  EXPECT_NE(message.find(std::to_string(actual.size()) + " bytes, expected " +
                         std::to_string(expected.size())),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("first difference at byte 1000000"), std::string::npos) << message;
  // The message must show the LF as a backslash and an "n", not break the line there.
  EXPECT_NE(message.find("console text\\n"), std::string::npos) << message;
}

}  // namespace
}  // namespace renumber
