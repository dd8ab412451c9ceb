// The scan for lines that need work: every method finds the same first byte as the bytewise
// reference, at every offset and across every block boundary.
#include "line_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace renumber {
namespace {

std::vector<scan_method> supported_methods() {
  std::vector<scan_method> methods;
  for (const scan_method method : {scan_method::bytewise, scan_method::sse2, scan_method::avx2}) {
    if (supports(method)) methods.push_back(method);
  }
  return methods;
}

struct scan_case {
  const char* name;
  std::string text;
  std::size_t expected;  // offset of the first byte that needs work; text.size() for none
};

void PrintTo(const scan_case& c, std::ostream* os) { *os << c.name; }

const std::string settings_line = "Caption=Start game\r\n";  // 20 bytes

const scan_case scan_cases[] = {
    {"empty", "", 0},
    {"header_first", "[AI1]\r\n", 0},
    {"empty_line_with_lone_lf_first", "\nKey=1\r\n", 0},
    {"crlf_lines_only", settings_line + settings_line + settings_line, 60},
    {"header_after_crlf_lines", settings_line + settings_line + "[AI1]\r\n", 40},
    {"lone_lf_after_crlf_lines", settings_line + settings_line + "Key=1\n", 45},
    {"bracket_inside_a_line_is_no_header", "Key=[x]\r\n" + settings_line, 29},
    {"lf_after_lone_cr_is_crlf", "Key=\r\r\n" + settings_line, 27},
    {"cr_at_the_end_is_ordinary", settings_line + "Key=\r", 25},
    {"last_line_without_line_end", settings_line + "Key=1", 25},
    {"bracket_after_lone_lf", "Key\n[AI1]\r\n", 3},
};

class scan_test : public ::testing::TestWithParam<scan_case> {};

TEST_P(scan_test, every_method_finds_the_first_line_that_needs_work) {
  const scan_case& c = GetParam();
  for (const scan_method method : supported_methods()) {
    SCOPED_TRACE(static_cast<int>(method));
    const char* begin = c.text.data();
    EXPECT_EQ(find_line_needing_work(begin, begin + c.text.size(), method) - begin,
              static_cast<std::ptrdiff_t>(c.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(cases, scan_test, ::testing::ValuesIn(scan_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(find_line_needing_work, vector_methods_agree_with_bytes_on_random_text) {
  // Texts of the bytes that matter, so that every pattern falls at every position of a block.
  const char alphabet[] = {'\r', '\n', '[', 'I', ']', 'x'};
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text(next() % 80, 'x');
    for (char& c : text) c = next() % 3 == 0 ? alphabet[next() % 6] : 'x';
    // Each scan starts at a line start: the beginning, or just after an LF.
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts.push_back(i + 1);
    }
    const char* data = text.data();
    const char* end = data + text.size();
    for (const std::size_t start : starts) {
      const char* expected = find_line_needing_work(data + start, end, scan_method::bytewise);
      for (const scan_method method : supported_methods()) {
        ASSERT_EQ(find_line_needing_work(data + start, end, method), expected)
            << "method " << static_cast<int>(method) << ", start " << start << ", text "
            << ::testing::PrintToString(text);
      }
    }
  }
}

TEST(find_line_needing_work, fastest_method_is_supported) {
  EXPECT_TRUE(supports(fastest_scan_method()));
}

}  // namespace
}  // namespace renumber
