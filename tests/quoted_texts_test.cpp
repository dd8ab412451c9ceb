// The documents quote the tool's texts as the tool defines them: every console text, warning and
// word of the change list, taken from its one definition, is counted in every document (README.md,
// docs/*.md, packaging/README.txt and the unreleased part of packaging/RELEASE_NOTES.txt), and
// each count must be the one the table below lists. A text changed in the code and not in a
// document, or changed in one of a document's quotes and left behind in another, fails here,
// naming the document and the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console_texts.h"
#include "header_renumberer.h"
#include "renumber_pass.h"

namespace renumber {
namespace {

// A document that quotes texts, and how it writes a quote.
struct document {
  const char* name;   // its path under the source folder, as a failure names it
  bool in_backticks;  // Markdown: each quote is a code span
  // True for the release notes: only what is above the first released version is checked, as
  // the notes of a version that is out keep the texts of that version.
  bool up_to_first_release;
  const char* variable;  // its name in this file, for the message that asks for a count of it
};

const document readme{"README.md", true, false, "readme"};
const document building{"docs/building.md", true, false, "building"};
const document layout{"docs/layout.md", true, false, "layout"};
const document speed{"docs/speed.md", true, false, "speed"};
const document testing{"docs/testing.md", true, false, "testing"};
const document windows{"docs/windows.md", true, false, "windows"};
const document windows_readme{"packaging/README.txt", false, false, "windows_readme"};
const document release_notes{"packaging/RELEASE_NOTES.txt", false, true, "release_notes"};

// Every document that is checked: one that is not listed may quote anything.
const document* const documents[] = {&readme,  &building, &layout,         &speed,
                                     &testing, &windows,  &windows_readme, &release_notes};

// How many times a document quotes a text.
struct quotes_in {
  const document* doc;
  std::size_t count;
};

// A text as its definition holds it, and how often each document quotes it; a document not
// named quotes it nowhere.
struct quoted_text {
  const char* definition;  // where the text is defined, for a failure's message
  std::string text;
  // What a backticked quote writes after the text, for a text that is followed by a value; a
  // plain document shows a value there.
  std::string placeholder;
  std::vector<quotes_in> quoted_in;
};

void PrintTo(const quoted_text& q, std::ostream* os) { *os << q.definition; }

std::string read_document(const document& doc) {
  std::ifstream file(std::string(RENUMBER_SOURCE_DIR) + "/" + doc.name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Returns true if `line` opens the notes of a released version: "1.0.0, released 2026-12-23".
bool is_release_heading(std::string_view line) {
  std::size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    const std::size_t digits = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == digits) return false;
    if (part < 2 && (i == line.size() || line[i++] != '.')) return false;
  }
  return line.substr(i).rfind(", released ", 0) == 0;
}

// Returns `text` up to the line that opens the first released version's notes.
std::string before_first_release(const std::string& text) {
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    if (is_release_heading(std::string_view(text).substr(begin, end - begin))) {
      return text.substr(0, begin);
    }
    begin = end + 1;
  }
  return text;
}

// Returns `text` with every run of spaces, tabs and line ends as one space: a document may wrap
// a long text anywhere between its words.
std::string with_single_spaces(std::string_view text) {
  std::string result;
  bool in_space = false;
  for (const char c : text) {
    const bool is_space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (is_space && !in_space) result += ' ';
    if (!is_space) result += c;
    in_space = is_space;
  }
  return result;
}

// Returns the lines of `text` as a document quotes them: each on its own, without its line end.
std::vector<std::string> quoted_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end != 0) lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Returns how many times `quote` stands in `text`, none overlapping.
std::size_t count_of(const std::string& text, const std::string& quote) {
  std::size_t count = 0;
  for (std::size_t at = text.find(quote); at != std::string::npos;
       at = text.find(quote, at + quote.size())) {
    ++count;
  }
  return count;
}

// Returns how many times `q` lists `doc` as quoting its text.
std::size_t listed_count(const quoted_text& q, const document* doc) {
  for (const quotes_in& in : q.quoted_in) {
    if (in.doc == doc) return in.count;
  }
  return 0;
}

std::string str(std::string_view text) { return std::string(text); }

namespace texts = console_texts;

// Each count is that of the whole quotes of the text: a quote of a part ("Cannot read file") is
// not counted, nor checked.
const quoted_text quoted_texts[] = {
    {"console_texts::banner", texts::banner, "", {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::standard_output_is_menu", texts::standard_output_is_menu, "", {{&readme, 1}}},
    {"console_texts::standard_output_is_unknown_file",
     texts::standard_output_is_unknown_file,
     "",
     {{&readme, 1}}},
    {"not_an_i_group_warning (header_renumberer.h)",
     str(not_an_i_group_warning),
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"lacks_closing_bracket_warning (header_renumberer.h)",
     str(lacks_closing_bracket_warning),
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::cannot_open_menu",
     texts::cannot_open_menu,
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::menu_is_utf16",
     texts::menu_is_utf16,
     "",
     {{&readme, 2}, {&windows_readme, 1}}},
    {"console_texts::cannot_open_renumbered",
     texts::cannot_open_renumbered,
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::cannot_open_changes",
     texts::cannot_open_changes,
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::cannot_read_menu",
     texts::cannot_read_menu,
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::out_of_memory",
     texts::out_of_memory,
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::cannot_write_renumbered",
     texts::cannot_write_renumbered,
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::cannot_write_changes",
     texts::cannot_write_changes,
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::renumbered_incomplete",
     texts::renumbered_incomplete,
     "",
     {{&readme, 1}, {&windows_readme, 1}, {&release_notes, 1}}},
    {"console_texts::changes_incomplete",
     texts::changes_incomplete,
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    // README.md: "Console messages" and three in "Behaviour worth knowing"; the Windows README:
    // "What the window shows", its line and the failures' "instead of".
    {"console_texts::menu_changed", texts::menu_changed, "", {{&readme, 2}, {&windows_readme, 1}}},
    {"console_texts::renumbered_untrusted",
     texts::renumbered_untrusted,
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::changes_untrusted",
     texts::changes_untrusted,
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::job_done", texts::job_done, "", {{&readme, 5}, {&windows_readme, 2}}},
    // The count follows the label: README.md writes it N, the Windows README an example number.
    {"console_texts::unnumbered_count_label",
     texts::unnumbered_count_label,
     "N",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::changes_named",
     texts::changes_named,
     "",
     {{&readme, 1}, {&windows_readme, 1}}},
    {"console_texts::final_prompt", texts::final_prompt, "", {{&readme, 1}, {&windows_readme, 1}}},
    {"change_list_heading (renumber_pass.h)", str(change_list_heading), "", {{&readme, 1}}},
    // README.md: "Change list" and "Using the result".
    {"original_value_label (renumber_pass.h)", str(original_value_label), "", {{&readme, 2}}},
    {"new_value_label (renumber_pass.h)", str(new_value_label), "", {{&readme, 1}}},
};

// Says what to change where a document holds `found` quotes of `q` and the table lists `listed`.
std::string what_to_do(const quoted_text& q, const document& doc, std::size_t found,
                       std::size_t listed) {
  const std::string row = std::string("the row of ") + q.definition +
                          " in quoted_texts, in tests/quoted_texts_test.cpp";
  const std::string entry = std::string("{&") + doc.variable + ", " + std::to_string(found) + "}";
  if (found < listed) {
    return "a quote of an earlier form of the text is left behind there (search the document "
           "for the old text), or a quote was taken out: then make its entry in " +
           row + " " + (found == 0 ? "go" : entry);
  }
  if (listed == 0)
    return "a new quote in a document the row does not list: add " + entry +
           " to the documents of " + row;
  return "a new quote: make its entry in " + row + " " + entry;
}

class quoted_text_test : public ::testing::TestWithParam<quoted_text> {};

TEST_P(quoted_text_test, is_quoted_as_defined_as_often_as_listed_in_every_document) {
  const quoted_text& q = GetParam();
  const std::vector<std::string> lines = quoted_lines(q.text);
  ASSERT_FALSE(lines.empty()) << q.definition << " is empty";
  for (const quotes_in& in : q.quoted_in) {
    EXPECT_NE(std::find(std::begin(documents), std::end(documents), in.doc), std::end(documents))
        << in.doc->name << " is not in the documents the test reads";
  }
  for (const document* doc : documents) {
    std::string contents = read_document(*doc);
    ASSERT_FALSE(contents.empty()) << doc->name << " cannot be read, or is empty";
    if (doc->up_to_first_release) contents = before_first_release(contents);
    contents = with_single_spaces(contents);
    const std::size_t listed = listed_count(q, doc);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string quote = lines[i];
      if (doc->in_backticks) {
        if (i + 1 == lines.size()) quote += q.placeholder;
        quote = "`" + quote + "`";
      }
      const std::size_t found = count_of(contents, with_single_spaces(quote));
      EXPECT_EQ(found, listed) << doc->name << " holds " << found << " quotes of " << q.definition
                               << " as it is defined, " << quote << ", where this test's table "
                               << "lists " << listed << ": " << what_to_do(q, *doc, found, listed);
    }
  }
}

// Every Markdown document in docs/ is one the test reads.
TEST(quoted_texts, every_document_in_docs_is_checked) {
  const std::filesystem::path docs = std::filesystem::path(RENUMBER_SOURCE_DIR) / "docs";
  std::size_t found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(docs)) {
    if (entry.path().extension() != ".md") continue;
    ++found;
    const std::string name = "docs/" + entry.path().filename().string();
    EXPECT_NE(std::find_if(std::begin(documents), std::end(documents),
                           [&](const document* doc) { return name == doc->name; }),
              std::end(documents))
        << name << " is not in the documents of tests/quoted_texts_test.cpp";
  }
  EXPECT_GT(found, 0U) << docs << " holds no Markdown document";
}

// Each case is named by its text's name: "job_done" for "console_texts::job_done".
INSTANTIATE_TEST_SUITE_P(texts, quoted_text_test, ::testing::ValuesIn(quoted_texts),
                         [](const auto& info) {
                           std::string_view name = info.param.definition;
                           name = name.substr(0, name.find(' '));
                           const std::size_t scope = name.rfind("::");
                           if (scope != std::string_view::npos) name.remove_prefix(scope + 2);
                           return std::string(name);
                         });

}  // namespace
}  // namespace renumber
