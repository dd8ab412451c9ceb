// Reading the menu text in runs of whole lines: line ends, the 0x1A end byte, lines longer than
// a block, and read failures, with blocks and reads of many sizes.
#include "stored_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "memory_stream.h"

namespace renumber {
namespace {

using namespace std::string_literals;
using testing::memory_source;

}  // namespace

// The size of the reader's buffer: at most twice the longest line or the block size.
struct text_reader_inspector {
  static std::size_t buffer_size(const text_reader& reader) { return reader.capacity_; }
};

namespace {

struct reader_case {
  const char* name;
  std::string held;
  std::vector<std::string> lines;  // the whole lines read, as held
};

void PrintTo(const reader_case& c, std::ostream* os) { *os << c.name; }

const reader_case reader_cases[] = {
    {"empty", "", {}},
    {"crlf_lines", "a\r\nbb\r\n", {"a\r\n", "bb\r\n"}},
    {"lf_lines", "a\nbb\n\n", {"a\n", "bb\n", "\n"}},
    {"lone_cr_is_ordinary", "a\rb\r\r\nc\r", {"a\rb\r\r\n", "c\r"}},
    {"last_line_without_line_end", "a\r\nlast", {"a\r\n", "last"}},
    {"end_byte_ends_the_input", "a\r\nb\x1a rest\r\nmore\r\n", {"a\r\n", "b"}},
    {"end_byte_right_after_a_line_end", "a\r\n\x1a\r\n", {"a\r\n"}},
    {"end_byte_first",
     "\x1a"
     "a\r\n",
     {}},
    {"end_byte_after_a_cr", "a\r\x1a\n", {"a\r"}},
    {"nul_is_ordinary", "a\0b\r\n\0\n"s, {"a\0b\r\n"s, "\0\n"s}},
    {"long_line", std::string(300, 'x') + "\r\n" + "y\n", {std::string(300, 'x') + "\r\n", "y\n"}},
};

// Splits runs of lines into single lines, checking that only the last run may end without LF.
std::vector<std::string> read_all(text_reader& reader, read_status& last_status) {
  std::vector<std::string> lines;
  std::string_view run;
  bool ended_without_lf = false;
  while ((last_status = reader.next_lines(run)) == read_status::lines) {
    EXPECT_FALSE(run.empty());
    EXPECT_FALSE(ended_without_lf) << "a run followed one that ended inside a line";
    ended_without_lf = run.back() != '\n';
    while (!run.empty()) {
      const std::size_t lf = run.find('\n');
      const std::size_t size = lf == std::string_view::npos ? run.size() : lf + 1;
      lines.emplace_back(run.substr(0, size));
      run.remove_prefix(size);
    }
  }
  return lines;
}

class reader_test : public ::testing::TestWithParam<reader_case> {};

TEST_P(reader_test, yields_whole_lines_for_every_block_and_read_size) {
  const reader_case& c = GetParam();
  for (const std::size_t block :
       {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{64}, default_block_size}) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, memory_source::never}) {
      // Lines read ahead are given again by the next read, and the reading goes on after them.
      for (const bool ahead : {false, true}) {
        SCOPED_TRACE("block " + std::to_string(block) + ", chunk " + std::to_string(chunk) +
                     (ahead ? ", read ahead" : ""));
        memory_source source(c.held, chunk);
        text_reader reader(source, block);
        std::string_view first;
        if (ahead) {
          const read_status first_status = reader.read_ahead(first);
          EXPECT_EQ(first_status, c.lines.empty() ? read_status::end : read_status::lines);
          EXPECT_EQ(first.substr(0, c.lines.empty() ? 0 : c.lines[0].size()),
                    c.lines.empty() ? "" : c.lines[0]);
        }
        read_status status{};
        EXPECT_EQ(read_all(reader, status), c.lines);
        EXPECT_EQ(status, read_status::end);
        std::string_view after;
        EXPECT_EQ(reader.next_lines(after), read_status::end);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(cases, reader_test, ::testing::ValuesIn(reader_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(text_reader, reports_a_failed_read_after_the_lines_before_it) {
  const std::string held = "first\r\nsecond\r\nthird";
  memory_source source(held, 4, 10);
  text_reader reader(source, 4);
  read_status status{};
  EXPECT_EQ(read_all(reader, status), std::vector<std::string>{"first\r\n"});
  EXPECT_EQ(status, read_status::failed);
}

TEST(text_reader, reads_nothing_after_the_end_byte) {
  // The source would fail beyond the end byte: the reader must stop before asking for more.
  const std::string held = "a\r\n\x1a";
  memory_source source(held, memory_source::never, held.size());
  text_reader reader(source);
  read_status status{};
  EXPECT_EQ(read_all(reader, status), std::vector<std::string>{"a\r\n"});
  EXPECT_EQ(status, read_status::end);
}

// A large input is read in larger blocks once it is known to be large: every byte still comes in
// whole lines, in order, whatever the reads yield.
TEST(text_reader, a_large_input_is_read_whole_in_larger_blocks) {
  std::string held;
  for (int i = 0; held.size() < large_file_size + 3 * large_block_size; ++i) {
    held += std::string(static_cast<std::size_t>(i % 300), 'x') + (i % 2 ? "\r\n" : "\n");
  }
  held += "last";
  for (const std::size_t chunk : {std::size_t{100000}, memory_source::never}) {
    SCOPED_TRACE("reads of at most " + std::to_string(chunk) + " bytes");
    memory_source source(held, chunk);
    text_reader reader(source);
    std::string read;
    std::string_view run;
    while (reader.next_lines(run) == read_status::lines) {
      ASSERT_TRUE(run.back() == '\n' || read.size() + run.size() == held.size());
      read += run;
    }
    EXPECT_TRUE(read == held) << read.size() << " bytes of " << held.size();
    EXPECT_GE(text_reader_inspector::buffer_size(reader), large_block_size);
  }
}

// A source that says it is large is read in larger blocks from the first read on; one that says
// nothing, or less, from large_file_size on, as above.
TEST(text_reader, a_source_known_to_be_large_is_read_in_larger_blocks_from_the_start) {
  const std::string held = "[AI1]\r\nKey=1\r\n";
  for (const std::uint64_t claimed :
       {std::uint64_t{0}, std::uint64_t{large_file_size - 1}, std::uint64_t{large_file_size}}) {
    SCOPED_TRACE("claimed size " + std::to_string(claimed));
    memory_source source(held);
    source.claimed_size = claimed;
    text_reader reader(source);
    EXPECT_EQ(reader.known_large(), claimed >= large_file_size);
    std::string_view run;
    ASSERT_EQ(reader.next_lines(run), read_status::lines);
    EXPECT_EQ(run, held);
    EXPECT_EQ(text_reader_inspector::buffer_size(reader),
              claimed >= large_file_size ? large_block_size : default_block_size);
    EXPECT_EQ(reader.next_lines(run), read_status::end);
  }
}

TEST(text_reader, buffer_is_bounded_by_the_longest_line_not_the_file) {
  struct bound_case {
    const char* name;
    std::string held;
    std::size_t longest_line;
    std::size_t block;
  };
  std::string many_lines;
  for (int i = 0; i < 5000; ++i) many_lines += "Key=" + std::to_string(i) + "\r\n";
  const std::size_t long_size = std::size_t{1} << 18;
  // Lines of 1 to 90 bytes before their CR LF, in an order that lets lines longer than a block
  // begin anywhere in one: a reader that grows while a line still fits overshoots the bound.
  std::string mixed_lengths;
  for (int i = 0; i < 100; ++i) mixed_lengths += std::string(1 + i * 37 % 90, 'k') + "\r\n";
  const bound_case cases[] = {
      {"short_lines", many_lines, 12, 16},
      {"short_lines_default_block", many_lines, 12, default_block_size},
      // A line of exactly one block, its LF at the first byte of the next read.
      {"line_of_one_block", std::string(long_size, 'x') + "\n" + many_lines, long_size + 1,
       long_size},
      {"long_line_among_short_ones", many_lines + std::string(3000, 'y') + "\r\n" + many_lines,
       3002, 64},
      {"lines_of_mixed_lengths", mixed_lengths, 92, 64},
  };
  for (const bound_case& c : cases) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}, memory_source::never}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      memory_source source(c.held, chunk);
      text_reader reader(source, c.block);
      std::size_t largest = 0;
      std::string_view run;
      std::string read_back;
      while (reader.next_lines(run) == read_status::lines) {
        read_back.append(run);
        largest = std::max(largest, text_reader_inspector::buffer_size(reader));
      }
      EXPECT_EQ(read_back, c.held);
      EXPECT_LE(largest, 2 * std::max(c.longest_line, c.block));
    }
  }
}

}  // namespace
}  // namespace renumber
