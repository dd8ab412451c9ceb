// Writing in the background: every byte reaches the target in order, whether handed over in a
// buffer or written directly, and a failed write fails the writes after it and the close.
#include "background_sink.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "memory_stream.h"
#include "text_writer.h"

namespace renumber {
namespace {

using testing::memory_sink;

std::vector<char> buffer_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(background_sink, keeps_the_order_of_buffers_and_direct_writes) {
  memory_sink target;
  background_sink sink(target);
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    const std::string piece = std::to_string(i) + (i % 3 == 0 ? "\n" : " ");
    expected += piece;
    if (i % 7 == 0) {
      ASSERT_TRUE(sink.write(piece.data(), piece.size()));
      continue;
    }
    std::vector<char> buffer = buffer_of(piece + "unwritten");
    ASSERT_TRUE(sink.write_buffer(buffer, piece.size()));
    // The buffer given back is the caller's to fill: overwriting it changes nothing written.
    EXPECT_EQ(buffer.size(), piece.size() + 9);
    std::fill(buffer.begin(), buffer.end(), '#');
  }
  EXPECT_TRUE(sink.close());
  EXPECT_TRUE(target.closed);
  EXPECT_EQ(target.bytes, expected);
}

TEST(background_sink, carries_a_text_writer_whatever_its_buffer_size) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  std::string stored;
  for (const char c : text) stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::size_t buffer_size :
       {std::size_t{1}, std::size_t{64}, std::size_t{4096}, text_writer::default_buffer_size}) {
    SCOPED_TRACE("buffer " + std::to_string(buffer_size));
    memory_sink target;
    background_sink sink(target);
    text_writer writer(sink, buffer_size);
    // Pieces from a byte to more than the buffer, which the writer hands on directly.
    for (std::size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece % 9000 + 7) {
      writer.write_text(std::string_view(text).substr(at, piece));
    }
    ASSERT_TRUE(writer.flush());
    ASSERT_TRUE(sink.close());
    EXPECT_EQ(target.bytes, stored);
  }
}

TEST(background_sink, a_failed_write_fails_the_writes_after_it_and_the_close) {
  memory_sink target(100);
  background_sink sink(target);
  std::vector<char> buffer = buffer_of(std::string(80, 'a'));
  EXPECT_TRUE(sink.write_buffer(buffer, 80));
  buffer.assign(80, 'b');
  EXPECT_TRUE(sink.write_buffer(buffer, 80));  // handed over; it fails in the background
  buffer.assign(10, 'c');
  EXPECT_FALSE(sink.write_buffer(buffer, 10));
  EXPECT_FALSE(sink.write("d", 1));
  EXPECT_FALSE(sink.close());
  EXPECT_TRUE(target.closed);
  EXPECT_EQ(target.bytes, std::string(80, 'a'));
}

TEST(background_sink, a_failure_in_the_last_write_fails_the_close) {
  memory_sink target(10);
  background_sink sink(target);
  text_writer writer(sink, 64);
  writer.write_text(std::string(20, 'x'));
  EXPECT_TRUE(writer.flush());  // handed over: the failure is not known yet
  EXPECT_FALSE(sink.close());
  EXPECT_TRUE(target.bytes.empty());
}

TEST(background_sink, a_target_that_throws_has_failed_to_write) {
  class throwing_sink final : public byte_sink {
   public:
    bool write(const char*, std::size_t) override { throw std::bad_alloc(); }
    bool close() override { return true; }
  } target;
  background_sink sink(target);
  std::vector<char> buffer = buffer_of("bytes");
  EXPECT_TRUE(sink.write_buffer(buffer, 5));  // thrown on the writer's thread, and caught there
  EXPECT_FALSE(sink.close());
}

TEST(background_sink, reports_the_targets_failed_close) {
  memory_sink target;
  target.close_fails = true;
  background_sink sink(target);
  std::vector<char> buffer = buffer_of("bytes");
  EXPECT_TRUE(sink.write_buffer(buffer, 5));
  EXPECT_FALSE(sink.close());
  EXPECT_EQ(target.bytes, "bytes");
}

TEST(background_sink, finishes_its_writes_when_it_ends_without_a_close) {
  memory_sink target;
  {
    background_sink sink(target);
    std::vector<char> buffer = buffer_of("all of it");
    EXPECT_TRUE(sink.write_buffer(buffer, 9));
  }
  EXPECT_EQ(target.bytes, "all of it");
  EXPECT_FALSE(target.closed);
}

}  // namespace
}  // namespace renumber
