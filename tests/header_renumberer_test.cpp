// The renumbering of header lines, on strings: numbering per family, header syntax, warnings.
#include "header_renumberer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "memory_stream.h"
#include "system_random.h"
#include "tool_texts.h"

namespace renumber {
namespace {

using namespace std::string_literals;
using testing::lacks_closing_bracket;
using testing::not_an_i_group;

// Returns `text`, a line with its LF, if any, last, as the renumberer is given it.
line as_line(std::string_view text) {
  // Whether the LF is there has to be read before it is cut off, and the test for an empty text
  // comes first because back() on an empty view is undefined. "[AI5]\n" becomes the text "[AI5]"
  // with ends_line true, while "[AI8" keeps its text with ends_line false. A CR before the LF
  // stays in the text.
  line read{text, !text.empty() && text.back() == '\n'};
  if (read.ends_line) read.text.remove_suffix(1);
  return read;
}

// Renumbers `line`, with its LF, if any, last, as a string: the line itself when it keeps its
// text, otherwise the rebuilt header's parts joined. The renumberer says a line changed exactly
// when its text differs.

std::string renumber_line(header_renumberer& renumberer, std::string_view line) {
  renumbered_line text;
  // On false the parts in `text` are not read: the line goes back as it came, its own LF included.
  if (!renumberer.renumber_line(as_line(line), text)) return std::string(line);
  // The line end is taken from the result and not from the input, since the two can differ: "[AI8"
  // comes in without an LF and is expected back as "[AI2]\n".
  std::string rebuilt = std::string(text.prefix) + std::string(text.numbered) +
                        std::string(text.tail) + (text.ends_line ? "\n" : "");
  // EXPECT and not ASSERT, because an ASSERT can only leave a function that returns void. The
  // opposite mistake, a wrong number reported as unchanged, shows up when the callers compare the
  // returned text.
  EXPECT_NE(rebuilt, line) << "a line said to change keeps its text";
  return rebuilt;
}

// The lines of one case pass through a single renumberer in order, so counts and the last tail
// carry over from line to line. `expected` holds one result for each line.
struct renumber_case {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> expected;
  // The whole console output of the case, its warnings joined in line order; empty means that
  // nothing may be printed.
  std::string console;
  std::uint64_t unnumbered = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// renumber_case. Without it a failing case would be printed as raw bytes.
void PrintTo(const renumber_case& c, std::ostream* os) { *os << c.name; }

// A family is the text before the first "I": "[AII5]" and "[AI 7 x]" both belong to "[A" and
// become 1 and 2. Rows with a NUL inside need the "s" suffix, as a plain literal would end at the
// first NUL when made into a string.
const renumber_case renumber_cases[] = {
    {"first_header_gets_one", {"[AI5]\n"}, {"[AI1]\n"}, ""},
    {"empty_number_is_filled_in", {"[AI]\n", "[AI]\n"}, {"[AI1]\n", "[AI2]\n"}, ""},
    {"right_number_is_kept", {"[AI1]\n", "[AI2]\n"}, {"[AI1]\n", "[AI2]\n"}, ""},
    {"tail_is_carried_over", {"[AI9] ; note ]\n"}, {"[AI1] ; note ]\n"}, ""},
    {"families_interleave_and_come_back",
     {"[AI9]\n", "[AI9]\n", "[BI9]\n", "[AI9]\n", "[CI9]\n", "[BI9]\n", "[AI9]\n"},
     {"[AI1]\n", "[AI2]\n", "[BI1]\n", "[AI3]\n", "[CI1]\n", "[BI2]\n", "[AI4]\n"},
     ""},
    {"families_differ_in_case",
     {"[AI1]\n", "[aI1]\n", "[AI1]\n"},
     {"[AI1]\n", "[aI1]\n", "[AI2]\n"},
     ""},
    {"other_lines_do_not_break_a_family",
     {"[AI1]\n", "Key=1\n", "\n", "[General]\n", "[AI7]\n"},
     {"[AI1]\n", "Key=1\n", "\n", "[General]\n", "[AI2]\n"},
     not_an_i_group("[General]\n"),
     1},
    {"un_numbered_groups",
     {"[General]\n", "[\n", "[]\n", "[ai5]\n", "[Ai3]"},
     {"[General]\n", "[\n", "[]\n", "[ai5]\n", "[Ai3]"},
     not_an_i_group("[General]\n") + not_an_i_group("[\n") + not_an_i_group("[]\n") +
         not_an_i_group("[ai5]\n") + not_an_i_group("[Ai3]"),
     5},
    {"letter_right_after_bracket_is_family_of_the_bracket",
     {"[INFO]\n", "[IDs] x\n"},
     {"[I1]\n", "[I2] x\n"},
     ""},
    {"everything_up_to_the_bracket_is_the_number",
     {"[AII5]\n", "[AI 7 x]\n"},
     {"[AI1]\n", "[AI2]\n"},
     ""},
    {"letter_after_the_bracket",
     {"[Foo] Item\n", "[Foo] Item\n"},
     {"[Foo] I1]\n", "[Foo] I2]\n"},
     lacks_closing_bracket("[Foo] Item\n") + lacks_closing_bracket("[Foo] Item\n")},
    {"missing_bracket_borrows_the_last_tail",
     {"[AI1] ; first\n", "[BI7\n", "[CI2]\n", "[BI\n"},
     {"[AI1] ; first\n", "[BI1] ; first\n", "[CI1]\n", "[BI2]\n"},
     lacks_closing_bracket("[BI7\n") + lacks_closing_bracket("[BI\n")},
    {"missing_bracket_before_any_tail_gets_a_line_end",
     {"[AI7 old\n", "[AI8"},
     {"[AI1]\n", "[AI2]\n"},
     lacks_closing_bracket("[AI7 old\n") + lacks_closing_bracket("[AI8")},
    {"only_a_bracket_in_front_starts_a_header",
     {" [AI5]\n", "\t[AI5]\n", "\xEF\xBB\xBF[AI5]\n", "PanelI5]\n", "\n", ""},
     {" [AI5]\n", "\t[AI5]\n", "\xEF\xBB\xBF[AI5]\n", "PanelI5]\n", "\n", ""},
     ""},
    {"line_is_printed_as_bytes_not_as_a_format",
     {"[100%s %d%n]\n"},
     {"[100%s %d%n]\n"},
     not_an_i_group("[100%s %d%n]\n"),
     1},
    {"nul_is_an_ordinary_byte",
     {"[A\0I5]\0x\n"s, "[AI5]\n", "[A\0I]\n"s, "[Gen\0eral]\n"s},
     {"[A\0I1]\0x\n"s, "[AI1]\n", "[A\0I2]\n"s, "[Gen\0eral]\n"s},
     not_an_i_group("[Gen\0eral]\n"s),
     1},
    {"long_header_is_one_line",
     {"[" + std::string(150, 'x') + "I99]" + std::string(150, 'y') + "\n"},
     {"[" + std::string(150, 'x') + "I1]" + std::string(150, 'y') + "\n"},
     ""},
};

class renumber_line_test : public ::testing::TestWithParam<renumber_case> {};

TEST_P(renumber_line_test, gives_expected_lines_and_warnings) {
  const renumber_case& c = GetParam();
  testing::memory_console console;
  // A new renumberer for each case, so that no count or tail leaks from one row into the next.
  header_renumberer renumberer(console, fill_from_system_random);
  std::vector<std::string> got;
  for (const std::string& line : c.lines) got.push_back(renumber_line(renumberer, line));
  EXPECT_EQ(got, c.expected);
  EXPECT_EQ(console.str(), c.console);
  EXPECT_EQ(renumberer.unnumbered_count(), c.unnumbered);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(cases, renumber_line_test, ::testing::ValuesIn(renumber_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(header_renumberer, many_families_each_keep_their_own_count) {
  testing::memory_console console;
  header_renumberer renumberer(console, fill_from_system_random);
  constexpr int families = 100000;
  // Going round all families before coming back to one makes its expected number equal to the
  // round, and its count has to outlast 99,999 others in between.
  for (int round = 1; round <= 3; ++round) {
    for (int family = 0; family < families; ++family) {
      const std::string prefix = "[F" + std::to_string(family);
      ASSERT_EQ(renumber_line(renumberer, prefix + "I]\n"),
                prefix + "I" + std::to_string(round) + "]\n");
    }
  }
  EXPECT_EQ(console.str(), "");
}

TEST(header_renumberer, counts_stay_right_through_carries_and_changes_of_family) {
  // Runs of one family of every length up to 120, across the carries from 9 to 10 and on, with
  // another family between the runs.
  testing::memory_console console;
  header_renumberer renumberer(console, fill_from_system_random);
  std::uint64_t panels = 0;
  std::uint64_t buttons = 0;
  // Run n ends at panel n(n+1)/2, so run 4 covers 7 to 10, run 14 covers 92 to 105 and run 45
  // covers 991 to 1035: each carry falls inside a run. The last panel is 7260.
  for (int run = 1; run <= 120; ++run) {
    for (int i = 0; i < run; ++i) {
      ASSERT_EQ(renumber_line(renumberer, "[PanelI]\n"),
                "[PanelI" + std::to_string(++panels) + "]\n");
    }
    // The old number 7 is replaced in every run but the seventh, where it is already right and the
    // line stays as it is.
    ASSERT_EQ(renumber_line(renumberer, "[ButtonI7]\n"),
              "[ButtonI" + std::to_string(++buttons) + "]\n");
  }
}

TEST(header_renumberer, a_prefetch_hint_changes_nothing) {
  // Enough families for the table to be large, where a hint starts loading; and lines of
  // every kind to hint at: headers old and new, in each line-end form, without an "I" or "]",
  // and lines that are no header.
  std::vector<std::string> lines;
  for (int family = 0; family < 70000; ++family) {
    lines.push_back("[F" + std::to_string(family) + "I9]\n");
  }
  // The second pass meets known families again, except that the last step, 69999, also brings in
  // "[F70000" for the first time.
  for (int family = 0; family < 70000; family += 3) {
    lines.push_back("[F" + std::to_string(family) + "I]\r\n");
    lines.push_back("[F" + std::to_string(family + 1) + "I2");
    lines.push_back("Key=[F" + std::to_string(family) + "I1]\n");
    lines.push_back("[General]\n");
    // Only the last LF is taken as the line end, so this header carries an LF within its text.
    lines.push_back("[\nI5]\n");
  }
  testing::memory_console plain_console;
  testing::memory_console hinted_console;
  header_renumberer plain(plain_console, fill_from_system_random);
  header_renumberer hinted(hinted_console, fill_from_system_random);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string from_plain = renumber_line(plain, lines[i]);
    if (i + 1 < lines.size()) hinted.prefetch_family_of(as_line(lines[i + 1]));
    // The list has 186,670 lines and 7919 shares no factor with that, so over the loop each line
    // is hinted at exactly once here, some long before they are met and some long after. A hint
    // that counted a line or printed a warning would make the two renumberers differ.
    hinted.prefetch_family_of(as_line(lines[(i * 7919) % lines.size()]));  // and a line not next
    ASSERT_EQ(renumber_line(hinted, lines[i]), from_plain) << "line " << i;
  }
  EXPECT_EQ(hinted_console.str(), plain_console.str());
  EXPECT_EQ(hinted.unnumbered_count(), plain.unnumbered_count());
}

TEST(header_renumberer, long_prefixes_are_told_apart_by_their_whole_text) {
  testing::memory_console console;
  header_renumberer renumberer(console, fill_from_system_random);
  // The two prefixes are 42 bytes long and differ only in the last one. Were they taken for one
  // family, the "b" header would get 2 and the second "a" header 3.
  const std::string common(40, 'p');
  EXPECT_EQ(renumber_line(renumberer, "[" + common + "aI]\n"), "[" + common + "aI1]\n");
  EXPECT_EQ(renumber_line(renumberer, "[" + common + "bI]\n"), "[" + common + "bI1]\n");
  EXPECT_EQ(renumber_line(renumberer, "[" + common + "aI]\n"), "[" + common + "aI2]\n");
}

}  // namespace
}  // namespace renumber
