// The searches for bytes that need work: each finds the same byte as a plain loop does, at every
// offset and across every block boundary.
#include "stored_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "random_text.h"

namespace renumber {
namespace {

// The searches as plain loops, a byte at a time: the reference the tool's vector searches must
// agree with.
const char* byte_reference(const char* p, const char* end, char wanted) {
  while (p < end && *p != wanted) ++p;
  return p;
}

const char* header_start_reference(const char* begin, const char* end) {
  for (const char* p = begin; p < end; ++p) {
    if (*p == '[' && (p == begin || p[-1] == '\n')) return p;
  }
  return end;
}

const char* lone_line_feed_reference(const char* begin, const char* end) {
  for (const char* p = begin; p < end; ++p) {
    if (*p == '\n' && (p == begin || p[-1] != '\r')) return p;
  }
  return end;
}

enum class search { header_start, lone_line_feed, bracket };

// The tool's search `what`, or with `reference`, the plain loop for it.
const char* find(search what, const char* begin, const char* end, bool reference = false) {
  switch (what) {
    case search::header_start:
      return reference ? header_start_reference(begin, end) : find_header_start(begin, end);
    case search::lone_line_feed:
      return reference ? lone_line_feed_reference(begin, end) : find_lone_line_feed(begin, end);
    case search::bracket:
      return reference ? byte_reference(begin, end, ']') : find_byte(begin, end, ']');
  }
  return nullptr;
}

struct scan_case {
  const char* name;
  search what;
  std::string text;
  std::size_t expected;  // offset of the byte found; text.size() for none
};

void PrintTo(const scan_case& c, std::ostream* os) { *os << c.name; }

const std::string settings_line = "Caption=Start game\r\n";  // 20 bytes

const scan_case scan_cases[] = {
    {"empty", search::header_start, "", 0},
    {"header_first", search::header_start, "[AI1]\r\n", 0},
    {"crlf_lines_only", search::header_start, settings_line + settings_line + settings_line, 60},
    {"header_after_crlf_lines", search::header_start, settings_line + settings_line + "[AI1]\r\n",
     40},
    {"header_after_lone_lf", search::header_start, "Key\n[AI1]\r\n", 4},
    {"bracket_inside_a_line_is_no_header", search::header_start, "Key=[x]\r\n" + settings_line, 29},
    {"bracket_after_a_lone_cr_is_no_header", search::header_start, "Key=\r[x]\r\n", 10},
    {"header_in_a_lone_lf_file", search::header_start, "a\nb\nccccccccccccccccc\n[x\n", 22},
    {"lone_lf_first", search::lone_line_feed, "\nKey=1\r\n", 0},
    {"crlf_has_no_lone_lf", search::lone_line_feed, settings_line + settings_line, 40},
    {"lone_lf_after_crlf_lines", search::lone_line_feed, settings_line + settings_line + "Key=1\n",
     45},
    {"lf_after_lone_cr_is_crlf", search::lone_line_feed, "Key=\r\r\n" + settings_line, 27},
    {"cr_at_the_end_is_ordinary", search::lone_line_feed, settings_line + "Key=\r", 25},
    {"empty_line_after_crlf", search::lone_line_feed, settings_line + "\n", 20},
    {"byte_first", search::bracket, "]", 0},
    {"byte_late", search::bracket, std::string(40, 'x') + "]]", 40},
    {"byte_missing", search::bracket, std::string(40, 'x'), 40},
};

class scan_test : public ::testing::TestWithParam<scan_case> {};

TEST_P(scan_test, the_search_and_its_reference_find_the_expected_byte) {
  const scan_case& c = GetParam();
  for (const bool reference : {false, true}) {
    SCOPED_TRACE(reference ? "the reference" : "the tool's search");
    const char* begin = c.text.data();
    EXPECT_EQ(find(c.what, begin, begin + c.text.size(), reference) - begin,
              static_cast<std::ptrdiff_t>(c.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(cases, scan_test, ::testing::ValuesIn(scan_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(line_scan, the_searches_agree_with_their_references_on_random_text) {
  // Texts of the bytes that matter, so that every pattern falls at every position of a block.
  testing::random_text texts(12345);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = texts.next(80, "\r\n[I]x", 3);
    // Each search starts at a line start: the beginning, or just after an LF.
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts.push_back(i + 1);
    }
    const char* data = text.data();
    const char* end = data + text.size();
    for (const search what : {search::header_start, search::lone_line_feed, search::bracket}) {
      for (const std::size_t start : starts) {
        ASSERT_EQ(find(what, data + start, end), find(what, data + start, end, true))
            << "search " << static_cast<int>(what) << ", start " << start << ", text "
            << ::testing::PrintToString(text);
      }
    }
  }
}

}  // namespace
}  // namespace renumber
