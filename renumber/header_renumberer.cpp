// Parsing and rebuilding of I-group headers.
#include "header_renumberer.h"

#include <charconv>

namespace renumber {
namespace {

constexpr std::string_view not_an_i_group = "Not an I-group: ";
constexpr std::string_view lacks_closing_bracket = "This line lacks a closing ']'! ";

void warn(std::ostream& console, std::string_view message, std::string_view line) {
  // The line is written as bytes, never as a format: it may hold "%" or NUL.
  console.write(message.data(), static_cast<std::streamsize>(message.size()));
  console.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace

header_renumberer::header_renumberer(std::ostream& console) : console_(console) {}

std::string_view header_renumberer::renumber_piece(std::string_view line) {
  if (line.empty() || line.front() != '[') return line;

  const std::size_t letter_i = line.find('I');
  if (letter_i == std::string_view::npos) {
    ++unnumbered_count_;
    warn(console_, not_an_i_group, line);
    return line;
  }

  const std::string_view prefix = line.substr(0, letter_i);
  const std::string_view rest = line.substr(letter_i + 1);
  const std::size_t bracket = rest.find(']');
  if (bracket == std::string_view::npos) {
    warn(console_, lacks_closing_bracket, line);
  } else {
    header_tail_.assign(rest.substr(bracket + 1));
  }

  if (current_family_ == nullptr || current_family_->name != prefix) {
    current_family_ = &families_.find_or_add(prefix);
  }
  const std::uint64_t number = ++current_family_->last_number;

  char digits[24];
  const auto converted = std::to_chars(std::begin(digits), std::end(digits), number);
  rebuilt_.assign(prefix);
  rebuilt_.push_back('I');
  rebuilt_.append(digits, converted.ptr);
  rebuilt_.push_back(']');
  rebuilt_.append(header_tail_);
  return rebuilt_;
}

}  // namespace renumber
