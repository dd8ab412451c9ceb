// Parsing and numbering of I-group headers.
#include "header_renumberer.h"

#include <charconv>
#include <iterator>

namespace renumber {
namespace {

constexpr char number_letter = 'I';
constexpr char number_end = ']';

}  // namespace

header_renumberer::header_renumberer(console_output& console, random_source random)
    : console_(console), families_(random) {}

void header_renumberer::warn(std::string_view warning, line_piece line) {
  console_.write(warning);
  console_.write(line.text);
  if (line.ends_line) console_.write("\n");
}

void header_renumberer::prefetch_family(std::string_view text) {
  if (text.empty() || text.front() != header_start) return;
  const std::size_t letter = text.find(number_letter);
  if (letter != std::string_view::npos) families_.prefetch(text.substr(0, letter));
}

piece_text header_renumberer::renumber_piece(line_piece line) {
  const std::string_view text = line.text;
  if (text.empty() || text.front() != header_start) return {};

  const std::size_t letter = text.find(number_letter);
  if (letter == std::string_view::npos) {
    ++unnumbered_count_;
    warn(not_an_i_group_warning, line);
    return {};
  }

  const std::string_view prefix = text.substr(0, letter);
  const std::string_view rest = text.substr(letter + 1);
  const std::size_t bracket = rest.find(number_end);
  if (bracket == std::string_view::npos) {
    warn(lacks_closing_bracket_warning, line);
  } else if (const std::string_view tail = rest.substr(bracket + 1);
             tail != header_tail_ || line.ends_line != header_tail_ends_line_) {
    header_tail_.assign(tail);
    header_tail_ends_line_ = line.ends_line;
  }

  // Headers of one family mostly come together: no lookup for them, 0.97 of the time on 200 MB.
  if (family_ == nullptr || family_->name != prefix) family_ = &families_.find_or_add(prefix);
  group_entry& family = *family_;
  numbered_[0] = number_letter;
  char* const digits_end =
      std::to_chars(numbered_ + 1, std::end(numbered_) - 1, ++family.last_number).ptr;
  *digits_end = number_end;
  const std::string_view number(numbered_ + 1,
                                static_cast<std::size_t>(digits_end - numbered_ - 1));
  // Most headers already carry their number: then the line is its own rebuilt text.
  if (bracket != std::string_view::npos && rest.substr(0, bracket) == number) return {};
  return {true, prefix,
          std::string_view(numbered_, static_cast<std::size_t>(digits_end + 1 - numbered_)),
          header_tail_, header_tail_ends_line_};
}

}  // namespace renumber
