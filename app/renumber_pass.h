// One pass over the menu text: every line copied, every header renumbered, and every changed line
// recorded in the change list, whose heading and record layout are defined here alone.
#pragma once

#include <cstdint>
#include <string_view>

#include "header_renumberer.h"
#include "stored_text.h"

namespace renumber {

// The change list's words, with LF line ends: the heading, then for each record
// `original_value_label`, the line as read, `new_value_label`, the line written, an empty line.
inline constexpr std::string_view change_list_heading =
    "List of changes to 'menu_1024_768.ini' file.\n\n";
inline constexpr std::string_view original_value_label = "Original value ";
inline constexpr std::string_view new_value_label = " New Value ";

// Writes the heading that every change list begins with.
void write_change_list_heading(text_writer& changes);

// What a pass met: the un-numbered groups, and what failed, if anything.
struct pass_result {
  std::uint64_t unnumbered_count = 0;
  bool read_failed = false;
  bool out_of_memory = false;
  bool renumbered_write_failed = false;
  bool changes_write_failed = false;
  bool menu_changed = false;  // the menu file changed while it was read

  // True if the pass ended before the end of the menu, so that neither output is whole.
  bool stopped_early() const { return read_failed || out_of_memory; }

  // True if nothing failed.
  bool complete() const {
    return !stopped_early() && !renumbered_write_failed && !changes_write_failed && !menu_changed;
  }
};

// Copies `menu` to `renumbered`, headers renumbered, with a record in `changes` for each changed
// line; stops early only where reading failed or memory ran out, so that every warning is given
// even when both outputs fail.
pass_result renumber_pass(text_reader& menu, header_renumberer& renumberer, text_writer& renumbered,
                          text_writer& changes);

}  // namespace renumber
