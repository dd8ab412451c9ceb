// Random texts made of the few bytes that matter to the code under test, for the tests that hold
// the tool's fast code against a plain reference: the same texts on every machine and every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace renumber::testing {

class random_text {
 public:
  // Starts the sequence of texts from `seed`.
  explicit random_text(std::uint64_t seed) : state_(seed) {}

  // Returns the next text, of fewer than `size_limit` bytes: each byte one of `alphabet`, drawn
  // at random, with a chance of one in `one_in`, else 'x'.
  std::string next(std::size_t size_limit, std::string_view alphabet, unsigned one_in) {
    std::string text(number() % size_limit, 'x');
    for (char& c : text) {
      if (number() % one_in == 0) c = alphabet[number() % alphabet.size()];
    }
    return text;
  }

 private:
  // A linear congruential sequence, whose high bits are the random ones.
  unsigned number() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state_ >> 33);
  }

  std::uint64_t state_;
};

}  // namespace renumber::testing
