// The system's random source, from which the family table draws its keys.
#include "system_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace renumber {
namespace {

TEST(fill_from_system_random, gives_random_bytes) {
  std::uint64_t first[4] = {};
  std::uint64_t second[4] = {};
  ASSERT_TRUE(fill_from_system_random(first, sizeof first));
  ASSERT_TRUE(fill_from_system_random(second, sizeof second));
  EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
  for (const std::uint64_t* words : {first, second}) {
    EXPECT_NE(words[0], words[1]);
    EXPECT_NE(words[2], words[3]);
  }
}

}  // namespace
}  // namespace renumber
