// The console stream: text held in one buffer until it is full or flushed, line ends as the
// platform's console has them, and a write that fails dropping all later text without a word.
#include "console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "temp_folder.h"

#include "windows_api.h"

#ifdef _WIN32
#include "console_characters_windows.h"
#endif

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace renumber {
namespace {

using testing::read_file;
using testing::temp_folder;

#ifdef _WIN32
// What an LF written to the console must become in the file. The tests write "\n" and compare the
// file's raw bytes, since read_file opens in binary mode.
const std::string line_end = "\r\n";

// Sharing for reading lets a test open the file by its path while the console still holds this
// handle, which the checks before and after a flush depend on.
file_handle create(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}
void close_handle(file_handle handle) { CloseHandle(handle); }
#else
const std::string line_end = "\n";

// O_TRUNC empties a file left under that name, so what a test reads back was written through this
// descriptor.
file_handle create(const std::filesystem::path& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
}
void close_handle(file_handle handle) { close(handle); }
#endif

TEST(system_console, holds_text_until_flushed_then_writes_it_in_order) {
  temp_folder folder;
  const file_handle file = create(folder / "console.txt");
  {
    // The inner scope ends the console before the handle is closed, so whatever its destructor
    // still has to write meets an open file.
    system_console console(file);
    console.write("first\n");
    console.write("42 second line\n");
    console.write("prompt");
    // Reading the file between the writes and the flush is what shows that the text was held back.
    EXPECT_EQ(read_file(folder / "console.txt"), "");
    EXPECT_TRUE(console.flush());
    EXPECT_EQ(read_file(folder / "console.txt"),
              "first" + line_end + "42 second line" + line_end + "prompt");
  }
  close_handle(file);
}

// No flush is called here: a full buffer has to write itself, and the end of the console's scope
// has to write what is left.
TEST(system_console, writes_when_its_buffer_is_full_and_the_rest_at_the_end) {
  temp_folder folder;
  const file_handle file = create(folder / "console.txt");
  std::string expected;
  {
    system_console console(file);
    // Lines of every length around the buffer's end, so that a line end falls on it.
    for (std::size_t i = 0; expected.size() < 3 * system_console::buffer_size; ++i) {
      const std::string line(i % 97, static_cast<char>('a' + i % 26));
      console.write(line);
      console.write("\n");
      expected += line + line_end;
    }
    // Checked while the console still lives: about three buffers of text have gone in, so at least
    // one must have reached the file already.
    EXPECT_GE(read_file(folder / "console.txt").size(), system_console::buffer_size);
  }
  close_handle(file);
  const std::string written = read_file(folder / "console.txt");
  EXPECT_TRUE(written == expected) << written.size() << " bytes, expected " << expected.size();
}

// A console whose line end is CR LF, as on Windows, on every platform: an LF that falls on the
// buffer's last bytes must not make its line end run past the buffer.
TEST(system_console, a_two_byte_line_end_at_the_end_of_the_buffer_stays_within_it) {
  // At buffer_size - 2 the CR LF exactly fills the buffer; at buffer_size - 1 the CR would take
  // the last byte and the LF would land one past it. The lengths on both sides cover a line end
  // well inside the buffer and one after the buffer has been filled by the x's alone.
  for (std::size_t before = system_console::buffer_size - 4;
       before <= system_console::buffer_size + 1; ++before) {
    SCOPED_TRACE(std::to_string(before) + " bytes before the LF");
    temp_folder folder;
    const file_handle file = create(folder / "console.txt");
    {
      system_console console(file, "\r\n");
      console.write(std::string(before, 'x'));
      console.write("\n");
      // Text after the critical line end shows that the buffer goes on correctly from there, with
      // nothing dropped or written twice.
      console.write("tail\n");
      EXPECT_TRUE(console.flush());
    }
    close_handle(file);
    EXPECT_TRUE(read_file(folder / "console.txt") == std::string(before, 'x') + "\r\ntail\r\n");
  }
}

#ifdef __linux__
// Linux's /dev/full opens normally but refuses writes with "no space left", so the failure comes
// from the write and not from opening. The first text is short enough to wait in the buffer, and
// the flush reports the failure.
TEST(system_console, a_failed_write_marks_the_stream_failed_and_drops_the_rest) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  system_console console(full);
  console.write("some text");
  EXPECT_FALSE(console.flush());
  console.write("more text\n");
  EXPECT_FALSE(console.flush());
  close(full);
}
#endif

TEST(system_console, a_closed_output_fails_the_stream) {
  temp_folder folder;
  const file_handle file = create(folder / "console.txt");
  // The console gets a handle that is already closed. Open no other file between here and the
  // flush: POSIX hands out the lowest free descriptor, so a new file could take this number and
  // the write would succeed.
  close_handle(file);
  system_console console(file);
  console.write("text");
  EXPECT_FALSE(console.flush());
}

// A system write that takes what its turns say, one turn a call, and records what it was given.
struct scripted_write {
  // What the calls return, in order. Once these are used up a call returns -1, so a caller that
  // goes on too long is stopped and its extra call shows in `offered`.
  std::vector<long long> turns;
  std::vector<std::size_t> offered;
  std::wstring taken;
  // Must point at the text's first character before the first call, because the recorded offsets
  // are measured from it.
  const wchar_t* start = nullptr;

  long long operator()(const wchar_t* data, std::size_t count) {
    offered.push_back(static_cast<std::size_t>(data - start));
    // This call has already been recorded, so its own turn is at offered.size() - 1: the first
    // call finds size 1 and takes turns[0].
    const long long turn = offered.size() <= turns.size() ? turns[offered.size() - 1] : -1;
    // The copy is limited to what was offered, but the turn is returned as it is: with 15
    // characters and a turn of 30, 15 are kept and 30 is reported, leaving the caller to cope with
    // the excess.
    if (turn > 0) taken.append(data, std::min(count, static_cast<std::size_t>(turn)));
    return turn;
  }
};

struct turns_case {
  const char* name;
  std::vector<long long> turns;  // what each call reports it took
  bool succeeds;
  std::vector<std::size_t> offsets;  // where each call started, in characters
};

class write_in_turns_test : public ::testing::TestWithParam<turns_case> {};

// Turns of 4, 10 and 1 must give calls at offsets 0, 4 and 14, which add up to the 15 characters.
// The offsets are compared for failing cases too, so {5, 0} also proves that no third call follows
// the turn that took nothing.
TEST_P(write_in_turns_test, counts_each_turn_in_elements_and_never_past_what_was_given) {
  const std::wstring text = L"M\u00e9n\u00fc, and more!";
  scripted_write system_write;
  system_write.turns = GetParam().turns;
  system_write.start = text.data();
  // The lambda refers to system_write, so the calls are recorded in the object checked below and
  // not in a copy.
  const bool written =
      write_in_turns(text.data(), text.size(),
                     [&](const wchar_t* d, std::size_t n) { return system_write(d, n); });
  EXPECT_EQ(written, GetParam().succeeds);
  EXPECT_EQ(system_write.offered, GetParam().offsets);
  if (GetParam().succeeds) {
    EXPECT_TRUE(system_write.taken == text);
  }
}

// The text is 15 characters long.
INSTANTIATE_TEST_SUITE_P(
    system_console, write_in_turns_test,
    ::testing::Values(turns_case{"all_at_once", {15}, true, {0}},
                      turns_case{"in_three_turns", {4, 10, 1}, true, {0, 4, 14}},
                      turns_case{"a_report_of_twice_the_count_is_all_of_it", {30}, true, {0}},
                      turns_case{"more_than_the_rest_is_the_rest", {5, 20}, true, {0, 5}},
                      turns_case{"a_turn_that_takes_nothing_fails", {5, 0}, false, {0, 5}},
                      turns_case{"a_failed_turn_fails", {-1}, false, {0}}),
    [](const ::testing::TestParamInfo<turns_case>& info) { return info.param.name; });

#ifdef _WIN32
// The same line, [MénüI1, as an ANSI (code page 1252) and a UTF-8 menu file hold it.
const std::string ansi_line = "[M\xe9n\xfcI1";
// Nine bytes for seven characters, as the two accented letters take two bytes each; the cut cases
// below count in these bytes.
const std::string utf8_line = "[M\xc3\xa9n\xc3\xbcI1";
const std::wstring shown_line = L"[M\u00e9n\u00fcI1";
// Passed in as the ANSI code page, so the expected results do not depend on the machine's own
// setting.
constexpr unsigned int windows_1252 = 1252;

// Returns `text` as a console shows it, read as system_console reads one piece.
std::wstring shown(const std::string& text) {
  // One wide character per byte is room enough: UTF-8 needs at most one UTF-16 unit a byte, and
  // four bytes become two units.
  std::wstring characters(text.size(), L'\0');
  const console_characters converted = to_console_characters(
      text, console_code_page(text, windows_1252), characters.data(), characters.size());
  EXPECT_EQ(converted.bytes, text.size());
  characters.resize(converted.characters);
  return characters;
}

TEST(console_characters, an_ansi_and_a_utf8_line_show_the_same_characters) {
  EXPECT_TRUE(shown(ansi_line) == shown_line);
  EXPECT_TRUE(shown(utf8_line) == shown_line);
  EXPECT_TRUE(shown("Not an I-group: [General]\r\n") == L"Not an I-group: [General]\r\n");
}

struct code_page_case {
  const char* name;
  std::string piece;
  unsigned int code_page;
};

class console_code_page_test : public ::testing::TestWithParam<code_page_case> {};

// One invalid sequence anywhere turns the whole piece to ANSI, even after valid UTF-8.
TEST_P(console_code_page_test, reads_valid_utf8_as_utf8_and_anything_else_as_ansi) {
  EXPECT_EQ(console_code_page(GetParam().piece, windows_1252), GetParam().code_page);
}

// The overlong slash and the surrogate have the lead and continuation bytes of real sequences, so
// checking that pattern alone would accept them. "a\x80" and "b" are separate literals because a
// hex escape would swallow the b as another digit.
INSTANTIATE_TEST_SUITE_P(
    console_characters, console_code_page_test,
    ::testing::Values(code_page_case{"ascii", "[PanelI1] ; left\r\n", CP_UTF8},
                      code_page_case{"nul_bytes", std::string("a\0b", 3), CP_UTF8},
                      code_page_case{"two_byte_utf8", utf8_line, CP_UTF8},
                      code_page_case{"three_and_four_byte_utf8", "\xe2\x82\xac \xf0\x9f\x98\x80",
                                     CP_UTF8},
                      code_page_case{"ansi_letters", ansi_line, windows_1252},
                      code_page_case{"utf8_then_one_ansi_letter", utf8_line + "\xe9", windows_1252},
                      code_page_case{"a_sequence_cut_at_the_end", "[M\xc3", windows_1252},
                      code_page_case{"a_lone_continuation_byte",
                                     "a\x80"
                                     "b",
                                     windows_1252},
                      code_page_case{"an_overlong_slash", "\xc0\xaf", windows_1252},
                      code_page_case{"a_surrogate", "\xed\xa0\x80", windows_1252},
                      code_page_case{"byte_ff", "\xff", windows_1252}),
    [](const ::testing::TestParamInfo<code_page_case>& info) { return info.param.name; });

struct cut_case {
  const char* name;
  std::string text;
  unsigned int code_page;
  // The size of the output in wide characters. It bounds the bytes taken as well: with room for 3,
  // "[M\xc3\xa9" stops after 2 bytes, although its three characters would fit.
  std::size_t room;
  std::size_t bytes;  // taken
  std::wstring characters;
};

class console_characters_cut_test : public ::testing::TestWithParam<cut_case> {};

// A letter that is cut off must be left untaken, so `bytes` tells where the next piece starts. It
// may be 0, as for a four-byte letter with room for 3.
TEST_P(console_characters_cut_test, takes_only_whole_characters_that_fit) {
  const cut_case& c = GetParam();
  std::wstring out(c.room, L'\0');
  const console_characters converted =
      to_console_characters(c.text, c.code_page, out.data(), c.room);
  EXPECT_EQ(converted.bytes, c.bytes);
  out.resize(converted.characters);
  EXPECT_TRUE(out == c.characters);
}

constexpr unsigned int shift_jis = 932;

// In the last case a look at the second byte alone would call it a lead byte and cut the letter in
// two; letters have to be counted from the start of the text, which gives 2 bytes taken.
INSTANTIATE_TEST_SUITE_P(
    console_characters, console_characters_cut_test,
    ::testing::Values(
        cut_case{"utf8_all_that_fits", utf8_line, CP_UTF8, 32, 9, shown_line},
        cut_case{"utf8_before_a_cut_letter", utf8_line, CP_UTF8, 3, 2, L"[M"},
        cut_case{"utf8_after_a_whole_letter", utf8_line, CP_UTF8, 4, 4, L"[M\u00e9"},
        cut_case{"utf8_four_bytes_in_two_characters", "\xf0\x9f\x98\x80!", CP_UTF8, 4, 4,
                 L"\U0001F600"},
        cut_case{"utf8_no_room_for_a_four_byte_letter", "\xf0\x9f\x98\x80", CP_UTF8, 3, 0, L""},
        cut_case{"ansi_byte_by_byte", ansi_line, windows_1252, 3, 3, L"[M\u00e9"},
        cut_case{"double_byte_before_a_cut_letter",
                 "a\x82\xa0"
                 "b",
                 shift_jis, 2, 1, L"a"},
        cut_case{"double_byte_whole_letter",
                 "a\x82\xa0"
                 "b",
                 shift_jis, 3, 3, L"a\u3042"},
        // 0x82 0x82 is one letter (a full-width b): its second byte looks like a lead byte.
        cut_case{"double_byte_trail_byte_like_a_lead_byte", "\x82\x82\x82\xa0", shift_jis, 2, 2,
                 L"\uff42"}),
    [](const ::testing::TestParamInfo<cut_case>& info) { return info.param.name; });
#endif

}  // namespace
}  // namespace renumber
