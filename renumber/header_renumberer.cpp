// Parsing and numbering of I-group headers.
#include "header_renumberer.h"

#include "short_bytes.h"

namespace renumber {
namespace {

// Cuts a header at its first "I" and at the first "]" after it, then puts it together again around
// the next number of its family. The result is made of views, into the line just given and into
// members that the next header overwrites. The family, its count and the last tail carry over from
// header to header, so lines must come in the order they are written. The prefetch uses the same
// cut at the "I", so it names the family that the later lookup asks for.
constexpr char number_letter = 'I';
constexpr char number_end = ']';

}  // namespace

header_renumberer::header_renumberer(console_output& console, random_source random)
    : console_(console), families_(random) {
  numbered_[number_end_at] = number_end;
}

void header_renumberer::spell(std::uint64_t number) {
  char* digit = numbered_ + number_end_at;
  do {
    *--digit = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  number_begin_ = digit;
  digit[-1] = number_letter;
}

void header_renumberer::count_on() {
  char* digit = numbered_ + number_end_at;
  while (digit != number_begin_ && digit[-1] == '9') *--digit = '0';
  if (digit != number_begin_) {
    ++digit[-1];
  } else {
    // All nines: one more digit, where the letter was.
    *--number_begin_ = '1';
    number_begin_[-1] = number_letter;
  }
}

void header_renumberer::warn(std::string_view warning, line read) {
  console_.write(warning);
  console_.write(read.text);
  if (read.ends_line) console_.write("\n");
}

void header_renumberer::prefetch_family(std::string_view text) {
  if (text.empty() || text.front() != header_start) return;
  const std::size_t letter = short_bytes::find(text, 0, number_letter);
  if (letter != std::string_view::npos) families_.prefetch(text.substr(0, letter));
}

bool header_renumberer::renumber(std::string_view text, bool ends_line, renumbered_line& written) {
  const line read{text, ends_line};
  if (text.empty() || text.front() != header_start) return false;

  // The few bytes of a header searched and compared inline, not by memchr and memcmp: 0.95 of
  // the CPU time on 200 MB, 0.99 with every header renumbered.
  const std::size_t letter = short_bytes::find(text, 0, number_letter);
  if (letter == std::string_view::npos) {
    ++unnumbered_count_;
    warn(not_an_i_group_warning, read);
    return false;
  }

  const std::string_view prefix = text.substr(0, letter);
  const std::string_view rest = text.substr(letter + 1);
  const std::size_t found = short_bytes::find(text, letter + 1, number_end);
  const std::size_t bracket = found == std::string_view::npos ? found : found - (letter + 1);
  if (bracket == std::string_view::npos) {
    warn(lacks_closing_bracket_warning, read);
  } else if (const std::string_view tail = rest.substr(bracket + 1);
             !short_bytes::same(tail, header_tail_) || read.ends_line != header_tail_ends_line_) {
    header_tail_.assign(tail);
    header_tail_ends_line_ = read.ends_line;
  }

  // Headers of one family mostly come together: no lookup for them, 0.95 and 0.98 of the time on
  // 200 MB.
  const bool same_family = family_ != nullptr && family_->name == prefix;
  if (!same_family) family_ = &families_.find_or_add(prefix);
  // Then the number's text is the last one's counted on: 0.98 of the time on 200 MB.
  if (same_family && family_->last_number != UINT64_MAX) {
    ++family_->last_number;
    count_on();
  } else {
    spell(++family_->last_number);
  }
  const std::string_view number(
      number_begin_, static_cast<std::size_t>(numbered_ + number_end_at - number_begin_));
  const std::string_view numbered(number_begin_ - 1, number.size() + 2);
  if (bracket == std::string_view::npos) {
    written.prefix = prefix;
    written.numbered = numbered;
    written.tail = header_tail_;
    written.ends_line = header_tail_ends_line_;
    written.own_tail = false;
    return true;
  }
  // Most headers already carry their number: then the line is its own rebuilt text.
  if (short_bytes::same(rest.substr(0, bracket), number)) return false;
  written.prefix = prefix;
  written.numbered = numbered;
  written.tail = rest.substr(bracket + 1);
  written.ends_line = read.ends_line;
  written.own_tail = true;
  return true;
}

}  // namespace renumber
