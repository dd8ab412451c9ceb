// Writing text: LF stored as CR LF, bytes otherwise unchanged, through buffers of any size, and
// write failures that stick.
#include "text_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "memory_stream.h"

namespace renumber {
namespace {

using namespace std::string_literals;
using testing::memory_sink;

TEST(text_writer, stores_each_lf_as_crlf_and_nothing_else_changes) {
  const std::string text = "a\nb\r\n\rc\0\x1a\xff\n\nend"s;
  const std::string stored = "a\r\nb\r\r\n\rc\0\x1a\xff\r\n\r\nend"s;
  for (const std::size_t buffer :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, text_writer::default_buffer_size}) {
    SCOPED_TRACE("buffer " + std::to_string(buffer));
    memory_sink sink;
    text_writer writer(sink, buffer);
    writer.write_text(text.substr(0, 5));
    writer.write_text(text.substr(5));
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(sink.bytes, stored);
  }
}

TEST(text_writer, writes_stored_bytes_as_they_are_and_in_order) {
  memory_sink sink;
  text_writer writer(sink, 4);
  writer.write_stored("ab\n");
  writer.write_stored("0123456789");  // larger than the buffer
  writer.write_text("x\n");
  writer.write_stored("");
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(sink.bytes, "ab\n0123456789x\r\n");
}

TEST(text_writer, adds_nothing_of_its_own) {
  memory_sink sink;
  text_writer writer(sink);
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(sink.bytes, "");
}

TEST(text_writer, a_failed_write_sticks_and_drops_what_follows) {
  memory_sink sink(6);
  text_writer writer(sink, 4);
  writer.write_text("abc\n");
  EXPECT_TRUE(writer.ok());
  writer.write_text("defg\n");
  EXPECT_FALSE(writer.ok());
  writer.write_text("h");
  EXPECT_FALSE(writer.flush());
  EXPECT_EQ(sink.bytes, "abc\r\n");
}

TEST(text_writer, a_failure_at_the_last_flush_is_reported) {
  memory_sink sink(2);
  text_writer writer(sink);
  writer.write_text("abc");
  EXPECT_TRUE(writer.ok());
  EXPECT_FALSE(writer.flush());
  EXPECT_FALSE(writer.ok());
}

}  // namespace
}  // namespace renumber
