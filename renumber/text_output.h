// Where text goes as it is written, in order: the console, to which the renumberer prints its
// warnings and the run its messages. Not a C++ stream, whose locale is built at the first use:
// without it a run takes 0.96 of the time on a 1 KB menu file.
#pragma once

#include <string_view>

namespace renumber {

class text_output {
 public:
  // Writes `text`, its bytes as they are: it may hold "%" or NUL.
  virtual void write(std::string_view text) = 0;

 protected:
  ~text_output() = default;
};

}  // namespace renumber
