// Parsing and rebuilding of I-group headers.
#include "header_renumberer.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "short_text.h"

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
  const std::size_t bracket = find_near_byte(rest, ']');  // most numbers are short
  if (bracket == std::string_view::npos) {
    warn(console_, lacks_closing_bracket, line);
  } else if (const std::string_view tail = rest.substr(bracket + 1);
             !same_bytes(tail, header_tail_)) {
    header_tail_.assign(tail);  // tails seldom change: most are just the line end
  }

  if (current_family_ == nullptr || !same_bytes(current_family_->name, prefix)) {
    current_family_ = &families_.find_or_add(prefix);
  }
  const std::uint64_t number = ++current_family_->last_number;

  char digits[24];
  const std::size_t digit_count = static_cast<std::size_t>(
      std::to_chars(std::begin(digits), std::end(digits), number).ptr - digits);
  // Most headers already carry their number: then the line is its own rebuilt text.
  if (bracket != std::string_view::npos &&
      same_bytes(rest.substr(0, bracket), std::string_view(digits, digit_count))) {
    return line;
  }
  // Built in place in a buffer that only grows: this runs once per header of the file.
  const std::size_t size = prefix.size() + 1 + digit_count + 1 + header_tail_.size();
  if (rebuilt_.size() < size) rebuilt_.resize(size);
  char* out = rebuilt_.data();
  out = std::copy(prefix.begin(), prefix.end(), out);
  *out++ = 'I';
  out = std::copy(digits, digits + digit_count, out);
  *out++ = ']';
  std::copy(header_tail_.begin(), header_tail_.end(), out);
  return std::string_view(rebuilt_.data(), size);
}

}  // namespace renumber
