// The console stream: text held in one buffer until it is full or flushed, line ends as the
// platform's console has them, and a write that fails dropping all later text without a word.
#include "console_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"

#include "windows_api.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace renumber {
namespace {

using testing::read_file;
using testing::temp_folder;

#ifdef _WIN32
const std::string line_end = "\r\n";

file_handle create(const std::filesystem::path& path) {
  // Sharing for reading and writing lets the tests read the file while this handle is still open.
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}
void close_handle(file_handle handle) { CloseHandle(handle); }
#else
const std::string line_end = "\n";

file_handle create(const std::filesystem::path& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
}
void close_handle(file_handle handle) { close(handle); }
#endif

TEST(console_stream, holds_text_until_flushed_then_writes_it_in_order) {
  temp_folder folder;
  const file_handle file = create(folder / "console.txt");
  {
    console_stream console(file);
    console.write("first\n");
    console.write("42 second line\n");
    console.write("prompt");
    EXPECT_EQ(read_file(folder / "console.txt"), "");
    EXPECT_TRUE(console.flush());
    EXPECT_FALSE(console.failed());
    EXPECT_EQ(read_file(folder / "console.txt"),
              "first" + line_end + "42 second line" + line_end + "prompt");
  }
  close_handle(file);
}

TEST(console_stream, writes_when_its_buffer_is_full_and_the_rest_at_the_end) {
  temp_folder folder;
  const file_handle file = create(folder / "console.txt");
  std::string expected;
  {
    console_stream console(file);
    // Lines of every length around the buffer's end, so that a line end falls on it.
    for (std::size_t i = 0; expected.size() < 3 * console_stream::buffer_size; ++i) {
      const std::string line(i % 97, static_cast<char>('a' + i % 26));
      console.write(line);
      console.write("\n");
      expected += line + line_end;
    }
    // At least three buffers of text have been handed over without a flush, so one buffer's worth
    // must already be in the file. The rest arrives when the block ends, which the comparison
    // below checks.
    EXPECT_GE(read_file(folder / "console.txt").size(), console_stream::buffer_size);
  }
  close_handle(file);
  const std::string written = read_file(folder / "console.txt");
  // Compared inside EXPECT_TRUE so that a failure prints two sizes and not the whole texts.
  EXPECT_TRUE(written == expected) << written.size() << " bytes, expected " << expected.size();
}

// A console whose line end is CR LF, as on Windows, on every platform: an LF that falls on the
// buffer's last bytes must not make its line end run past the buffer.
TEST(console_stream, a_two_byte_line_end_at_the_end_of_the_buffer_stays_within_it) {
  for (std::size_t before = console_stream::buffer_size - 4;
       before <= console_stream::buffer_size + 1; ++before) {
    SCOPED_TRACE(std::to_string(before) + " bytes before the LF");
    temp_folder folder;
    const file_handle file = create(folder / "console.txt");
    {
      console_stream console(file, "\r\n");
      console.write(std::string(before, 'x'));
      console.write("\n");
      console.write("tail\n");
      EXPECT_TRUE(console.flush());
    }
    close_handle(file);
    EXPECT_TRUE(read_file(folder / "console.txt") == std::string(before, 'x') + "\r\ntail\r\n");
  }
}

#ifdef __linux__
TEST(console_stream, a_failed_write_marks_the_stream_failed_and_drops_the_rest) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  console_stream console(full);
  console.write("some text");
  EXPECT_FALSE(console.flush());
  EXPECT_TRUE(console.failed());
  console.write("more text\n");
  EXPECT_FALSE(console.flush());
  EXPECT_TRUE(console.failed());
  close(full);
}
#endif

TEST(console_stream, a_closed_output_fails_the_stream) {
  temp_folder folder;
  const file_handle file = create(folder / "console.txt");
  close_handle(file);
  console_stream console(file);
  console.write("text");
  EXPECT_FALSE(console.flush());
  EXPECT_TRUE(console.failed());
}

}  // namespace
}  // namespace renumber
