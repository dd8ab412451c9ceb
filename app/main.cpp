// Entry point of renumber: one run in the current folder, on the console. Arguments are ignored.
#include "console_stream.h"
#include "renumber_run.h"
#include "standard_descriptors.h"

int main() {
  // Without the standard descriptors, console text could land in a file the run opens.
  if (!renumber::open_standard_descriptors()) return 1;
  renumber::ignore_write_signals();
  renumber::console_stream console(renumber::standard_output());
  renumber::console_stream errors(renumber::standard_error());
  const renumber::console_files files{renumber::identify_handle(renumber::standard_output()),
                                      renumber::identify_handle(renumber::standard_error()),
                                      &errors};
  renumber::standard_input input;
  return renumber::renumber_run(".", input, console, files);
}
