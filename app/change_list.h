// The change list, menu_1024_768_changes.txt: its heading and the layout of its records. The one
// place that knows what the change list looks like.
#pragma once

#include <string_view>

#include "header_renumberer.h"
#include "text_writer.h"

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

// Appends the record of one changed line: `stored`, the line as the menu file stores it, its LF
// (if it has one) last, and `written`, the text written in its place.
void write_change_record(text_writer& changes, std::string_view stored, const piece_text& written);

}  // namespace renumber
