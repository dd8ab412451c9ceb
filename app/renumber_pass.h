// One pass over the menu text: every line copied, every I-group header renumbered, and every
// changed line recorded in the change list, menu_1024_768_changes.txt, whose heading and record
// layout are defined here and nowhere else.
#pragma once

#include <string_view>

#include "header_renumberer.h"
#include "stored_text.h"

namespace renumber {

// The words of the change list, with LF line ends as the tool holds text (the writer stores
// them). The heading begins the list; each record is `original_value_label`, the line as read,
// `new_value_label`, the line written in its place, and an empty line.
inline constexpr std::string_view change_list_heading =
    "List of changes to 'menu_1024_768.ini' file.\n\n";
inline constexpr std::string_view original_value_label = "Original value ";
inline constexpr std::string_view new_value_label = " New Value ";

// Writes the heading that every change list begins with.
void write_change_list_heading(text_writer& changes);

// What failed in a pass, if anything: the reading of the menu, the memory for it, the writing of
// either output.
struct pass_result {
  bool read_failed = false;
  bool out_of_memory = false;
  bool renumbered_write_failed = false;
  bool changes_write_failed = false;

  // True if the pass ended before the end of the menu: then neither output has its whole text.
  bool stopped_early() const { return read_failed || out_of_memory; }

  // True if nothing failed.
  bool complete() const {
    return !stopped_early() && !renumbered_write_failed && !changes_write_failed;
  }
};

// Copies all of `menu` to `renumbered` with its headers renumbered, and appends a change record
// to `changes` for every line whose text changed. Stops at a read failure or a line too long for
// the memory, or once neither output can be written: an output whose writing failed does not
// stop the other.
pass_result renumber_pass(text_reader& menu, header_renumberer& renumberer, text_writer& renumbered,
                          text_writer& changes);

}  // namespace renumber
