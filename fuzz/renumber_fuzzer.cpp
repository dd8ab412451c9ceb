// libFuzzer target: the whole pass in memory (reader, renumberer, writers) on arbitrary bytes,
// checking what must hold for every menu file:
//   - the renumbered file has as many lines as the menu file (up to a 0x1A byte);
//   - every line that does not begin with "[" comes through unchanged but for its line end,
//     and every line end is written in the outputs' form (stored_text::line_end), with no 0x1A;
//   - within each family the headers are numbered 1, 2, 3 and on;
//   - the change list holds one record for each changed line, in order, old line and new;
//   - renumbering the renumbered file again changes nothing but what reading it changes (with
//     CR LF line ends, nothing at all);
//   - the count of un-numbered groups is that of the lines "[..." without an "I".
// Any broken property aborts, which libFuzzer reports as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "header_renumberer.h"
#include "memory_stream.h"
#include "renumber_pass.h"
#include "stored_text.h"
#include "system_random.h"
#include "tool_texts.h"

namespace {

using renumber::testing::as_written;
using renumber::testing::change_record;
using renumber::testing::memory_sink;
using renumber::testing::memory_source;

void check(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
  }
}

struct pass_output {
  std::string renumbered;
  std::string changes;
  std::uint64_t unnumbered = 0;
};

// Runs the pass with blocks of `block` bytes and reads of at most `chunk` bytes.
pass_output run_pass(std::string_view menu, std::size_t block, std::size_t chunk) {
  memory_source source(menu, chunk);
  renumber::text_reader reader(source, block);
  memory_sink renumbered_sink, changes_sink;
  renumber::text_writer renumbered(renumbered_sink, block), changes(changes_sink, block);
  renumber::testing::memory_console console;
  renumber::header_renumberer renumberer(console, renumber::fill_from_system_random);
  check(renumber::renumber_pass(reader, renumberer, renumbered, changes).complete(),
        "the pass completes");
  check(renumbered.flush() && changes.flush(), "the writers flush");
  return {renumbered_sink.bytes, changes_sink.bytes, renumberer.unnumbered_count()};
}

// The lines of held text as read: up to the first 0x1A, CR LF read as LF. Each line keeps
// its LF, if it has one.
std::vector<std::string> lines_as_read(std::string_view text) {
  text = text.substr(0, text.find(renumber::stored_text::end_of_input));
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line.push_back(text[i]);
    if (text[i] == '\n') {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The lines of an output: split after each written line end, which becomes an LF. Each line keeps
// its LF, if it has one.
std::vector<std::string> lines_as_written(std::string_view text) {
  const std::string_view line_end = renumber::stored_text::line_end;
  std::vector<std::string> lines;
  for (std::size_t end = text.find(line_end); end != std::string_view::npos;
       end = text.find(line_end)) {
    lines.push_back(std::string(text.substr(0, end)) + '\n');
    text.remove_prefix(end + line_end.size());
  }
  if (!text.empty()) lines.emplace_back(text);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

std::string without_line_end(const std::string& line) {
  return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

void check_properties(std::string_view menu, std::size_t block, std::size_t chunk) {
  const pass_output out = run_pass(menu, block, chunk);
  const std::vector<std::string> input = lines_as_read(menu);
  const std::vector<std::string> output = lines_as_written(out.renumbered);
  check(output.size() == input.size(), "as many lines out as in");

  std::string expected_changes;
  std::uint64_t unnumbered = 0;
  std::unordered_map<std::string, std::uint64_t> numbers;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const std::string& in = input[i];
    const std::string& line = output[i];
    if (in.empty() || in.front() != renumber::header_start) {
      check(without_line_end(line) == without_line_end(in), "other lines come through unchanged");
    } else if (in.find('I') == std::string::npos) {
      ++unnumbered;
      check(line == in, "un-numbered groups come through unchanged");
    } else {
      const std::size_t letter_i = line.find('I');
      const std::size_t bracket = line.find(']', letter_i);
      check(letter_i != std::string::npos && bracket != std::string::npos, "headers are whole");
      const std::string family = line.substr(0, letter_i);
      check(family == in.substr(0, in.find('I')), "a header keeps its family");
      const std::string number = line.substr(letter_i + 1, bracket - letter_i - 1);
      check(number == std::to_string(++numbers[family]), "families count 1, 2, 3 and on");
    }
    if (line != in) expected_changes += change_record(in, line);
  }
  check(out.changes == as_written(expected_changes), "one record per changed line, in order");
  check(out.unnumbered == unnumbered, "un-numbered groups are counted");
  check(out.renumbered == as_written(joined(output)), "every line end is in its written form");
  check(out.renumbered.find(renumber::stored_text::end_of_input) == std::string::npos, "no 0x1A");

  // Read back, a line whose text ends in CR before a line end other than CR LF loses that CR, as
  // any such line of a menu file does: only that may change.
  const std::string as_read_back = as_written(joined(lines_as_read(out.renumbered)));
  const pass_output again = run_pass(out.renumbered, block, chunk);
  check(again.renumbered == as_read_back, "renumbering twice changes nothing");
  check(again.changes.empty(), "renumbering twice records no change");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view menu(reinterpret_cast<const char*>(data), size);
  // Small blocks and reads, chosen from the input, put block boundaries everywhere.
  const std::size_t block = 1 + size % 61;
  const std::size_t chunk = 1 + size % 7;
  check_properties(menu, block, chunk);
  check_properties(menu, 4096, memory_source::never);
  return 0;
}
