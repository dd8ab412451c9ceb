// Entry point of renumber: its arguments read as the system holds them, then the usage, the
// version, or one run on the console, in the current folder or the one the arguments name.
#include <filesystem>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "files.h"
#include "renumber_arguments.h"

int main(int argc, char** argv) {
  // Without the standard descriptors, console text could land in a file the run opens.
  // A write signal would end the run in the middle of an output, without a word.
  if (!renumber::open_standard_descriptors() || !renumber::ignore_write_signals()) return 1;
  renumber::system_console console(renumber::standard_output());
  renumber::system_console errors(renumber::standard_error());
  const renumber::console_files files{
      renumber::identify_handle(renumber::standard_output()),
      renumber::identify_handle(renumber::standard_error()), &errors,
      [] { return renumber::identify_handle(renumber::standard_output()); }};
  renumber::standard_input input;
  std::vector<std::filesystem::path> arguments;
  const bool read = renumber::read_command_line(argc, argv, arguments);
  return renumber::renumber_with_arguments(arguments, read, RENUMBER_VERSION, input, console,
                                           files);
}
