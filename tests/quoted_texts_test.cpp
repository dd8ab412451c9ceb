// The documents quote the tool's texts as the tool defines them: every console text, warning and
// word of the change list that README.md, packaging/README.txt or packaging/RELEASE_NOTES.txt
// quotes is looked up in that document, taken from its one definition, so that a text changed in
// the code and not in a document fails here, naming the document and the text.
#include <gtest/gtest.h>

#include <cctype>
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
};

const document readme{"README.md", true, false};
const document windows_readme{"packaging/README.txt", false, false};
const document release_notes{"packaging/RELEASE_NOTES.txt", false, true};

// A text as its definition holds it, and the documents that quote it.
struct quoted_text {
  const char* definition;  // where the text is defined, for a failure's message
  std::string text;
  // What a backticked quote writes after the text, for a text that is followed by a value; a
  // plain document shows a value there.
  std::string placeholder;
  std::vector<const document*> quoted_in;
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

std::string str(std::string_view text) { return std::string(text); }

const std::vector<const document*> both_readmes{&readme, &windows_readme};
// Texts that are new since the last release, which its notes quote too.
const std::vector<const document*> all_three{&readme, &windows_readme, &release_notes};

namespace texts = console_texts;

const quoted_text quoted_texts[] = {
    {"console_texts::banner", texts::banner, "", both_readmes},
    {"console_texts::standard_output_is_menu", texts::standard_output_is_menu, "", {&readme}},
    {"console_texts::standard_output_is_unknown_file",
     texts::standard_output_is_unknown_file,
     "",
     {&readme, &release_notes}},
    {"not_an_i_group_warning (header_renumberer.h)", str(not_an_i_group_warning), "", both_readmes},
    {"lacks_closing_bracket_warning (header_renumberer.h)", str(lacks_closing_bracket_warning), "",
     both_readmes},
    {"console_texts::cannot_open_menu", texts::cannot_open_menu, "", both_readmes},
    {"console_texts::menu_is_utf16", texts::menu_is_utf16, "", all_three},
    {"console_texts::cannot_open_renumbered", texts::cannot_open_renumbered, "", both_readmes},
    {"console_texts::cannot_open_changes", texts::cannot_open_changes, "", both_readmes},
    {"console_texts::cannot_read_menu", texts::cannot_read_menu, "", both_readmes},
    {"console_texts::out_of_memory", texts::out_of_memory, "", all_three},
    {"console_texts::cannot_write_renumbered", texts::cannot_write_renumbered, "", both_readmes},
    {"console_texts::cannot_write_changes", texts::cannot_write_changes, "", both_readmes},
    {"console_texts::renumbered_incomplete", texts::renumbered_incomplete, "", all_three},
    {"console_texts::changes_incomplete", texts::changes_incomplete, "", all_three},
    {"console_texts::job_done", texts::job_done, "", both_readmes},
    // The count follows the label: README.md writes it N, the Windows README an example number.
    {"console_texts::unnumbered_count_label", texts::unnumbered_count_label, "N", both_readmes},
    {"console_texts::changes_named", texts::changes_named, "", both_readmes},
    {"console_texts::final_prompt", texts::final_prompt, "", both_readmes},
    {"change_list_heading (renumber_pass.h)", str(change_list_heading), "", {&readme}},
    {"original_value_label (renumber_pass.h)", str(original_value_label), "", {&readme}},
    {"new_value_label (renumber_pass.h)", str(new_value_label), "", {&readme}},
};

class quoted_text_test : public ::testing::TestWithParam<quoted_text> {};

TEST_P(quoted_text_test, is_quoted_as_defined_by_every_document_that_quotes_it) {
  const quoted_text& q = GetParam();
  const std::vector<std::string> lines = quoted_lines(q.text);
  ASSERT_FALSE(lines.empty()) << q.definition << " is empty";
  for (const document* doc : q.quoted_in) {
    std::string contents = read_document(*doc);
    ASSERT_FALSE(contents.empty()) << doc->name << " cannot be read, or is empty";
    if (doc->up_to_first_release) contents = before_first_release(contents);
    contents = with_single_spaces(contents);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string quote = lines[i];
      if (doc->in_backticks) {
        if (i + 1 == lines.size()) quote += q.placeholder;
        quote = "`" + quote + "`";
      }
      EXPECT_NE(contents.find(with_single_spaces(quote)), std::string::npos)
          << doc->name << " does not quote " << q.definition << " as it is defined: " << quote;
    }
  }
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
