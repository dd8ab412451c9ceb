// Writing text: each line end in its written form (CR LF), bytes otherwise unchanged, through
// buffers of any size, and write failures that stick. The written form is stored_text::line_end,
// which tool_texts.h's as_written() puts in place of each LF; the golden cases hold its bytes.
#include "stored_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "memory_stream.h"
#include "random_text.h"
#include "tool_texts.h"

namespace renumber {
namespace {

using namespace std::string_literals;
using testing::as_written;
using testing::memory_sink;

TEST(text_writer, writes_bytes_as_they_are_and_each_line_end_in_its_written_form) {
  const std::string text = "a\rb\0\x1a\xff"s;
  for (const std::size_t buffer :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, default_block_size}) {
    SCOPED_TRACE("buffer " + std::to_string(buffer));
    memory_sink sink;
    text_writer writer(sink, buffer);
    writer.write(text.substr(0, 3));
    writer.write(text.substr(3));
    writer.end_line();
    writer.end_line();
    writer.write("end");
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(sink.bytes, as_written(text + "\n\nend"));
  }
}

struct held_lines_case {
  const char* name;
  std::string lines;    // as the menu file holds them
  std::string as_read;  // the same lines as the tool reads them, each line end an LF
};

void PrintTo(const held_lines_case& c, std::ostream* os) { *os << c.name; }

const held_lines_case held_lines_cases[] = {
    {"empty", "", ""},
    {"crlf_line_ends", "a\r\nbb\r\n\r\n", "a\nbb\n\n"},
    {"lone_lf_line_ends", "a\nbb\n\n", "a\nbb\n\n"},
    {"mixed", "a\r\n\nb\nc\r\n", "a\n\nb\nc\n"},
    {"lone_cr_is_an_ordinary_byte", "a\rb\r\r\n\r\n\r", "a\rb\r\n\n\r"},
    {"last_line_without_line_end", "a\nlast", "a\nlast"},
    {"other_bytes_unchanged", "\0\x1a\xff\n"s, "\0\x1a\xff\n"s},
    {"long_lines", std::string(40, 'x') + "\n" + std::string(40, 'y') + "\r\n",
     std::string(40, 'x') + "\n" + std::string(40, 'y') + "\n"},
};

class held_lines_test : public ::testing::TestWithParam<held_lines_case> {};

TEST_P(held_lines_test, writes_every_line_end_in_its_written_form_for_every_buffer_size) {
  const held_lines_case& c = GetParam();
  for (const std::size_t buffer :
       {std::size_t{1}, std::size_t{3}, std::size_t{16}, default_block_size}) {
    SCOPED_TRACE("buffer " + std::to_string(buffer));
    memory_sink sink;
    text_writer writer(sink, buffer);
    writer.write_held_lines(c.lines);
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(sink.bytes, as_written(c.as_read));
  }
}

INSTANTIATE_TEST_SUITE_P(cases, held_lines_test, ::testing::ValuesIn(held_lines_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(text_writer, bulk_copy_of_held_lines_agrees_with_a_plain_conversion) {
  // Random texts of the bytes that matter, long enough for the bulk copy, through buffers that
  // make it split its input at every kind of place.
  testing::random_text texts(99);
  for (int round = 0; round < 3000; ++round) {
    const std::string lines = texts.next(400, "\r\nxy", 4);
    std::string as_read;  // each CR LF read as LF
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n') continue;
      as_read += lines[i];
    }
    const std::string expected = as_written(as_read);
    for (const std::size_t buffer :
         {std::size_t{150}, std::size_t{211}, std::size_t{1000}, default_block_size}) {
      memory_sink sink;
      text_writer writer(sink, buffer);
      writer.write("ab");  // the buffer is not empty at the start
      // The text in two runs, split at a line end, as the pass hands them over.
      const std::size_t split = lines.find('\n', lines.size() / 2);
      const std::size_t first = split == std::string::npos ? lines.size() : split + 1;
      writer.write_held_lines(std::string_view(lines).substr(0, first));
      writer.write_held_lines(std::string_view(lines).substr(first));
      ASSERT_TRUE(writer.flush());
      ASSERT_EQ(sink.bytes, "ab" + expected)
          << "buffer " << buffer << ", lines " << ::testing::PrintToString(lines);
    }
  }
}

TEST(text_writer, writes_a_rebuilt_header_from_its_parts) {
  for (const std::size_t buffer : {std::size_t{1}, std::size_t{4}, default_block_size}) {
    SCOPED_TRACE("buffer " + std::to_string(buffer));
    memory_sink sink;
    text_writer writer(sink, buffer);
    writer.write_line({"[A", "I1]", " tail\r", true});  // a lone CR is an ordinary byte
    writer.write_line({"[B", "I22]", "", false});
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(sink.bytes, as_written("[AI1] tail\r\n[BI22]"));
  }
}

TEST(text_writer, writes_in_order_through_a_small_buffer) {
  memory_sink sink;
  text_writer writer(sink, 4);
  writer.write_held_lines("ab\r\n");
  writer.write("0123456789");  // larger than the buffer
  writer.end_line();
  writer.write_held_lines("");
  writer.write("x");
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(sink.bytes, as_written("ab\n0123456789\nx"));
}

// A large output is written through a larger buffer once it is known to be large: every byte
// still arrives once, in order, however it is written.
TEST(text_writer, a_large_output_is_written_whole_through_a_larger_buffer) {
  memory_sink sink;
  text_writer writer(sink);
  std::string expected;
  for (int i = 0; expected.size() < large_file_size + 3 * large_block_size; ++i) {
    const std::string line(static_cast<std::size_t>(i % 500), static_cast<char>('a' + i % 26));
    if (i % 3 == 0) {
      writer.write_held_lines(line + "\n" + line + "\r\n");
    } else {
      writer.write(line);
      writer.end_line();
      writer.write(line);
      writer.end_line();
    }
    expected += as_written(line + "\n" + line + "\n");
  }
  writer.write(std::string(3 * large_block_size, 'z'));  // larger than the buffer
  expected += std::string(3 * large_block_size, 'z');
  ASSERT_TRUE(writer.flush());
  EXPECT_TRUE(sink.bytes == expected) << sink.bytes.size() << " bytes of " << expected.size();
}

TEST(text_writer, adds_nothing_of_its_own) {
  memory_sink sink;
  text_writer writer(sink);
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(sink.bytes, "");
}

TEST(text_writer, a_failed_write_sticks_and_drops_what_follows) {
  memory_sink sink(as_written("abc\n").size() + 1);
  text_writer writer(sink, 4);
  writer.write_held_lines("abc\n");
  EXPECT_TRUE(writer.ok());
  writer.write_held_lines("defg\n");
  EXPECT_FALSE(writer.ok());
  writer.write("h");
  EXPECT_FALSE(writer.flush());
  EXPECT_EQ(sink.bytes, as_written("abc\n"));
}

// The disk is full for one write and has room again at once: the failed flush must not be
// forgotten by the write after it, however that one is written.
TEST(text_writer, a_flush_that_fails_once_fails_the_writer_for_good) {
  for (const std::size_t next_size : {std::size_t{3}, std::size_t{8}, std::size_t{40}}) {
    SCOPED_TRACE(std::to_string(next_size) + " bytes after the failed flush");
    memory_sink sink;
    sink.writes_to_refuse = 1;
    text_writer writer(sink, 8);
    writer.write("first");
    writer.write(std::string(next_size, 'x'));  // does not fit: the buffer is flushed first
    writer.write_held_lines("last\n");
    EXPECT_FALSE(writer.ok());
    EXPECT_FALSE(writer.flush());
    EXPECT_EQ(sink.bytes.find("first"), std::string::npos);
  }
}

TEST(text_writer, a_failure_at_the_last_flush_is_reported) {
  memory_sink sink(2);
  text_writer writer(sink);
  writer.write("abc");
  EXPECT_TRUE(writer.ok());
  EXPECT_FALSE(writer.flush());
  EXPECT_FALSE(writer.ok());
}

}  // namespace
}  // namespace renumber
