// The tool's file names and texts as the tests expect them. Every text comes from its one
// definition in the tool (console_texts.h, the renumberer's warnings in header_renumberer.h, the
// change list's words in renumber_pass.h); what is built here is only the shape a test compares
// with: a warning with its line, a change record, a text in its written form. The expected bytes
// written out literally are the golden cases' files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console_texts.h"
#include "header_renumberer.h"
#include "renumber_pass.h"
#include "stored_text.h"

namespace renumber::testing {

using console_texts::changes_name;
using console_texts::menu_name;
using console_texts::renumbered_name;

inline const std::string banner = console_texts::banner;
inline const std::string prompt = console_texts::final_prompt;
inline const std::string cannot_open_menu = console_texts::cannot_open_menu;
inline const std::string cannot_open_renumbered = console_texts::cannot_open_renumbered;
inline const std::string cannot_open_changes = console_texts::cannot_open_changes;
inline const std::string cannot_read_menu = console_texts::cannot_read_menu;
inline const std::string out_of_memory = console_texts::out_of_memory;
inline const std::string menu_is_utf16 = console_texts::menu_is_utf16;
inline const std::string renumbered_incomplete = console_texts::renumbered_incomplete;
inline const std::string changes_incomplete = console_texts::changes_incomplete;
inline const std::string menu_changed = console_texts::menu_changed;
inline const std::string renumbered_untrusted = console_texts::renumbered_untrusted;
inline const std::string changes_untrusted = console_texts::changes_untrusted;
inline const std::string cannot_write_renumbered = console_texts::cannot_write_renumbered;
inline const std::string cannot_write_changes = console_texts::cannot_write_changes;
inline const std::string standard_output_is_menu = console_texts::standard_output_is_menu;
inline const std::string standard_output_is_unknown_file =
    console_texts::standard_output_is_unknown_file;

// Returns the summary printed after a complete pass that met `unnumbered_count` un-numbered
// groups.
inline std::string summary(std::uint64_t unnumbered_count) {
  return std::string(console_texts::job_done) + console_texts::unnumbered_count_label +
         std::to_string(unnumbered_count) + "\n" + console_texts::changes_named;
}

// Returns `text`, whose lines end with LF, as an output is written: each LF as the written line
// end.
inline std::string as_written(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (c == stored_text::line_feed) {
      result += stored_text::line_end;
    } else {
      result += c;
    }
  }
  return result;
}

// The change list's heading as the tool holds it and in its written form, as the file has it.
inline const std::string heading{change_list_heading};
inline const std::string written_heading = as_written(change_list_heading);

// Returns the warning printed for an un-numbered group `line` (with its LF, if it has one).
inline std::string not_an_i_group(std::string_view line) {
  return std::string(not_an_i_group_warning) + std::string(line);
}

// Returns the warning printed for a header `line` without its closing "]".
inline std::string lacks_closing_bracket(std::string_view line) {
  return std::string(lacks_closing_bracket_warning) + std::string(line);
}

// Returns the record of a change from `read` to `written` (each with its LF, if it has one), with
// LF line ends: as_written() gives the bytes in the file.
inline std::string change_record(std::string_view read, std::string_view written) {
  return std::string(original_value_label) + std::string(read) + std::string(new_value_label) +
         std::string(written) + "\n";
}

}  // namespace renumber::testing
