// Entry point of renumber: one run in the current folder, on the console. Arguments are ignored.
#include "console.h"
#include "files.h"
#include "renumber_run.h"

int main() {
  // Without the standard descriptors, console text could land in a file the run opens.
  // A write signal would end the run in the middle of an output, without a word.
  if (!renumber::open_standard_descriptors() || !renumber::ignore_write_signals()) return 1;
  renumber::system_console console(renumber::standard_output());
  renumber::system_console errors(renumber::standard_error());
  const renumber::console_files files{renumber::identify_handle(renumber::standard_output()),
                                      renumber::identify_handle(renumber::standard_error()),
                                      &errors};
  renumber::standard_input input;
  return renumber::renumber_run(".", input, console, files);
}
