// Parsing and rebuilding of I-group headers.
#include "header_renumberer.h"

#include <charconv>
#include <iterator>

namespace renumber {
namespace {

constexpr char number_letter = 'I';
constexpr char number_end = ']';

void warn(text_output& console, std::string_view message, std::string_view line) {
  console.write(message);
  console.write(line);
}

}  // namespace

header_renumberer::header_renumberer(text_output& console) : console_(console) {}

void header_renumberer::prefetch_family(std::string_view line) {
  if (!starts_header(line)) return;
  const std::size_t letter = line.find(number_letter);
  if (letter == std::string_view::npos) return;
  families_.prefetch(line.substr(0, letter));
}

std::string_view header_renumberer::renumber_piece(std::string_view line) {
  if (!starts_header(line)) return line;

  const std::size_t letter = line.find(number_letter);
  if (letter == std::string_view::npos) {
    ++unnumbered_count_;
    warn(console_, not_an_i_group_warning, line);
    return line;
  }

  const std::string_view prefix = line.substr(0, letter);
  const std::string_view rest = line.substr(letter + 1);
  const std::size_t bracket = rest.find(number_end);
  if (bracket == std::string_view::npos) {
    warn(console_, lacks_closing_bracket_warning, line);
  } else if (const std::string_view tail = rest.substr(bracket + 1); tail != header_tail_) {
    header_tail_.assign(tail);
  }

  group_entry& family = families_.find_or_add(prefix);
  char digits[20];  // the largest 64-bit number has 20 digits
  const char* const digits_end =
      std::to_chars(std::begin(digits), std::end(digits), ++family.last_number).ptr;
  const std::string_view number_text(digits, static_cast<std::size_t>(digits_end - digits));
  // Most headers already carry their number: then the line is its own rebuilt text.
  if (bracket != std::string_view::npos && rest.substr(0, bracket) == number_text) return line;

  rebuilt_.assign(prefix);
  rebuilt_ += number_letter;
  rebuilt_ += number_text;
  rebuilt_ += number_end;
  rebuilt_ += header_tail_;
  return rebuilt_;
}

}  // namespace renumber
