// The pass over menu text as the file holds it: what reaches the renumbered file and the change
// list, byte for byte, for every block size, and how read and write failures end it.
#include "renumber_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "byte_compare.h"
#include "memory_stream.h"
#include "system_random.h"
#include "tool_texts.h"

namespace renumber {
namespace {

using namespace std::string_literals;
using testing::memory_sink;
using testing::memory_source;
using namespace testing;  // the tool's texts, and their written form

// The outputs are given as the tool holds text, each line end an LF: as_written() gives their
// bytes.
struct pass_case {
  const char* name;
  std::string menu;
  std::string renumbered;
  std::string changes;  // the records, without the heading
  std::string console;
};

void PrintTo(const pass_case& c, std::ostream* os) { *os << c.name; }

const std::string long_setting = "Text=" + std::string(195, 'x');  // 200 characters

const pass_case pass_cases[] = {
    {"empty", "", "", "", ""},
    {"crlf_file_is_copied_but_for_its_headers", "; menu\r\n[AI4]\r\nKey=1\r\n\r\n[AI2] tail\r\n",
     "; menu\n[AI1]\nKey=1\n\n[AI2] tail\n", change_record("[AI4]\n", "[AI1]\n"), ""},
    {"lf_lines_are_written_with_cr_lf_and_are_no_change", "Key=1\n\n[AI1]\nEnd\n",
     "Key=1\n\n[AI1]\nEnd\n", "", ""},
    {"mixed_line_ends", "a\r\nb\n[AI3]\n[AI3]\r\nc", "a\nb\n[AI1]\n[AI2]\nc",
     change_record("[AI3]\n", "[AI1]\n") + change_record("[AI3]\n", "[AI2]\n"), ""},
    {"lone_cr_is_an_ordinary_byte", "a\rb\r\r\n[AI5]\r\r\nlast\r", "a\rb\r\n[AI1]\r\nlast\r",
     change_record("[AI5]\r\n", "[AI1]\r\n"), ""},
    {"last_header_without_line_end", "[AI1]\r\n[AI7]", "[AI1]\n[AI2]",
     change_record("[AI7]", "[AI2]"), ""},
    {"right_last_header_without_line_end_is_kept", "[AI1]\r\n[AI2]", "[AI1]\n[AI2]", "", ""},
    // The whole old number is compared, not only as much of it as the new one has.
    {"old_number_that_begins_with_the_new_one", "[AI12]\r\n[AI23]\r\n", "[AI1]\n[AI2]\n",
     change_record("[AI12]\n", "[AI1]\n") + change_record("[AI23]\n", "[AI2]\n"), ""},
    {"right_number_without_bracket_is_still_rebuilt", "[AI1", "[AI1]\n",
     change_record("[AI1", "[AI1]\n"), lacks_closing_bracket("[AI1")},
    // The lines before such a header are written in the outputs' form, a lone LF as CR LF.
    {"lf_lines_before_a_header_without_bracket", "Key=1\n[AI5\n", "Key=1\n[AI1]\n",
     change_record("[AI5\n", "[AI1]\n"), lacks_closing_bracket("[AI5\n")},
    {"last_header_ending_in_lone_cr", "[AI5]\r", "[AI1]\r", change_record("[AI5]\r", "[AI1]\r"),
     ""},
    {"end_byte_ends_the_input", "[AI3]\r\nKey=1\x1a\r\n[AI9]\r\n", "[AI1]\nKey=1",
     change_record("[AI3]\n", "[AI1]\n"), ""},
    {"long_lines_are_whole",
     long_setting + "\r\n" + std::string(97, 'y') + "\n" + "[LongI5]" + std::string(120, 'z') +
         "\r\n" + std::string(97, 'w') + "[AI3]\r\n",
     long_setting + "\n" + std::string(97, 'y') + "\n" + "[LongI1]" + std::string(120, 'z') + "\n" +
         std::string(97, 'w') + "[AI3]\n",
     change_record("[LongI5]" + std::string(120, 'z') + "\n",
                   "[LongI1]" + std::string(120, 'z') + "\n"),
     ""},
    {"warnings_print_the_line_as_read", "[General]\r\n[Foo] Item\r\n", "[General]\n[Foo] I1]\n",
     change_record("[Foo] Item\n", "[Foo] I1]\n"),
     not_an_i_group("[General]\n") + lacks_closing_bracket("[Foo] Item\n")},
    // The next header is searched from the line after a header, never from inside it.
    {"lines_that_begin_with_two_brackets", "[[AI5]\r\nKey=1\r\n[[General]\r\n[[AI5]\r\n[AI2]\r\n[[",
     "[[AI1]\nKey=1\n[[General]\n[[AI2]\n[AI1]\n[[",
     change_record("[[AI5]\n", "[[AI1]\n") + change_record("[[AI5]\n", "[[AI2]\n") +
         change_record("[AI2]\n", "[AI1]\n"),
     not_an_i_group("[[General]\n") + not_an_i_group("[[")},
    {"nul_bytes_are_kept", "K\0ey=1\r\n[A\0I5]\0\r\n"s, "K\0ey=1\n[A\0I1]\0\n"s,
     change_record("[A\0I5]\0\n"s, "[A\0I1]\0\n"s), ""},
};

class pass_test : public ::testing::TestWithParam<pass_case> {};

TEST_P(pass_test, writes_expected_files_for_every_block_size) {
  const pass_case& c = GetParam();
  for (const std::size_t block :
       {std::size_t{1}, std::size_t{3}, std::size_t{16}, default_block_size}) {
    SCOPED_TRACE("block " + std::to_string(block));
    memory_source source(c.menu);
    text_reader menu(source, block);
    memory_sink renumbered_sink, changes_sink;
    text_writer renumbered(renumbered_sink, block), changes(changes_sink, block);
    testing::memory_console console;
    header_renumberer renumberer(console, fill_from_system_random);
    EXPECT_TRUE(renumber_pass(menu, renumberer, renumbered, changes).complete());
    ASSERT_TRUE(renumbered.flush());
    ASSERT_TRUE(changes.flush());
    EXPECT_EQ(renumbered_sink.bytes, as_written(c.renumbered));
    EXPECT_EQ(changes_sink.bytes, as_written(c.changes));
    EXPECT_EQ(console.str(), c.console);
  }
}

INSTANTIATE_TEST_SUITE_P(cases, pass_test, ::testing::ValuesIn(pass_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(renumber_pass, looking_ahead_in_a_large_table_leaves_every_count_as_it_is) {
  // The pass looks at each header before it renumbers the one before; once the family table is
  // large, that starts loading the next family's slot, and must change nothing. Enough families
  // for a large table, then runs of "[AI]", "[AI]", "[B<k>I]", each adding one family, past the
  // table's next growth: a look-ahead that counted a family, or that added "[B<k>" while a
  // reference to the entry of "[A" was held, would lose or add a count when the table grows; so
  // would the second "[AI]", numbered from the entry kept for the header before it, if that entry
  // were kept across the growth.
  // The menu file's lines end with CR LF; the renumbered text is built with LF, as the tool holds
  // it, and as_written() gives its bytes.
  std::string menu;
  std::string renumbered;
  for (int family = 0; family < 30000; ++family) {
    menu += "[F" + std::to_string(family) + "I1]\r\n";
    renumbered += "[F" + std::to_string(family) + "I1]\n";
  }
  int a_number = 0;
  for (int k = 0; k < 30000; ++k) {
    const std::string b_family = "[B" + std::to_string(k) + "I";
    menu += "[AI]\r\n[AI]\r\n" + b_family + "]\r\n";
    renumbered += "[AI" + std::to_string(++a_number) + "]\n";
    renumbered += "[AI" + std::to_string(++a_number) + "]\n" + b_family + "1]\n";
  }
  memory_source source(menu);
  text_reader menu_text(source);
  memory_sink renumbered_sink, changes_sink;
  text_writer renumbered_text(renumbered_sink), changes(changes_sink);
  testing::memory_console console;
  header_renumberer renumberer(console, fill_from_system_random);
  EXPECT_TRUE(renumber_pass(menu_text, renumberer, renumbered_text, changes).complete());
  ASSERT_TRUE(renumbered_text.flush());
  EXPECT_TRUE(same_bytes(renumbered_sink.bytes, as_written(renumbered)));
}

// Returns the case of pass_cases named `name`.
const pass_case& pass_case_named(std::string_view name) {
  return *std::find_if(std::begin(pass_cases), std::end(pass_cases),
                       [name](const pass_case& c) { return c.name == name; });
}

// The outputs of a menu file known to be large get larger buffers before the pass, and keep what
// they held.
TEST(renumber_pass, outputs_of_a_large_menu_keep_what_they_hold) {
  const pass_case& c = pass_case_named("mixed_line_ends");  // two changed headers
  memory_source source(c.menu);
  source.claimed_size = large_file_size;
  text_reader menu(source);
  memory_sink renumbered_sink, changes_sink;
  text_writer renumbered(renumbered_sink), changes(changes_sink);
  write_change_list_heading(changes);
  renumbered.write("; before\r\n");
  testing::memory_console console;
  header_renumberer renumberer(console, fill_from_system_random);
  EXPECT_TRUE(renumber_pass(menu, renumberer, renumbered, changes).complete());
  ASSERT_TRUE(renumbered.flush());
  ASSERT_TRUE(changes.flush());
  EXPECT_EQ(renumbered_sink.bytes, as_written("; before\n" + c.renumbered));
  EXPECT_EQ(changes_sink.bytes, as_written(std::string(change_list_heading) + c.changes));
}

struct failure_case {
  const char* name;
  std::size_t read_fails_at;
  std::size_t renumbered_capacity;
  std::size_t changes_capacity;
  bool read_failed;
  bool renumbered_write_failed;
  bool changes_write_failed;
};

void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t unlimited = memory_source::never;

const failure_case failure_cases[] = {
    {"read", 20, unlimited, unlimited, true, false, false},
    {"renumbered_write", unlimited, 10, unlimited, false, true, false},
    {"changes_write", unlimited, unlimited, 10, false, false, true},
    {"both_writes", unlimited, 10, 10, false, true, true},
    {"renumbered_write_then_read", 1000, 10, unlimited, true, true, false},
};

class pass_failure_test : public ::testing::TestWithParam<failure_case> {};

// A read failure stops the pass; write failures do not, even of both outputs, so that every
// warning is given: an output that still writes after the other failed is written to the end of
// the menu.
TEST_P(pass_failure_test, names_what_failed_and_writes_the_rest_to_the_end) {
  const failure_case& c = GetParam();
  std::string menu;
  for (int i = 0; i < 200; ++i) menu += "[AI0]\r\nKey=1\r\n";
  menu += "[General]\r\n";
  std::string whole_renumbered;
  for (int i = 1; i <= 200; ++i)
    whole_renumbered += as_written("[AI" + std::to_string(i) + "]\nKey=1\n");
  whole_renumbered += as_written("[General]\n");
  std::string whole_changes;
  for (int i = 1; i <= 200; ++i) {
    whole_changes += as_written(change_record("[AI0]\n", "[AI" + std::to_string(i) + "]\n"));
  }
  memory_source source(menu, 8, c.read_fails_at);
  text_reader menu_text(source, 8);
  memory_sink renumbered_sink(c.renumbered_capacity), changes_sink(c.changes_capacity);
  text_writer renumbered(renumbered_sink, 8), changes(changes_sink, 8);
  testing::memory_console console;
  header_renumberer renumberer(console, fill_from_system_random);
  const pass_result result = renumber_pass(menu_text, renumberer, renumbered, changes);
  EXPECT_EQ(result.read_failed, c.read_failed);
  EXPECT_EQ(result.renumbered_write_failed, c.renumbered_write_failed);
  EXPECT_EQ(result.changes_write_failed, c.changes_write_failed);
  EXPECT_FALSE(result.complete());
  if (c.read_failed) {
    // It stopped at the failure rather than going on through the whole input.
    EXPECT_LE(source.offset(), std::min(c.read_fails_at, std::size_t{1000}));
    EXPECT_EQ(console.str(), "");
  } else {
    EXPECT_EQ(source.offset(), menu.size());
    EXPECT_EQ(console.str(), not_an_i_group("[General]\n"));
    ASSERT_EQ(renumbered.flush(), !c.renumbered_write_failed);
    ASSERT_EQ(changes.flush(), !c.changes_write_failed);
    if (!c.renumbered_write_failed) {
      EXPECT_EQ(renumbered_sink.bytes, whole_renumbered);
    }
    if (!c.changes_write_failed) {
      EXPECT_EQ(changes_sink.bytes, whole_changes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(cases, pass_failure_test, ::testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace renumber
