// Where console text goes as it is written, in order: the renumberer's warnings and the run's
// messages. Not a C++ stream, whose locale is built at the first use: without it a run takes
// 0.96 of the time on a 1 KB menu file.
#pragma once

#include <string_view>

namespace renumber {

class console_output {
 public:
  // Writes `text`, its bytes as they are: it may hold "%" or NUL.
  virtual void write(std::string_view text) = 0;
  // Hands everything written so far on to be shown; false if this or any earlier write failed.
  virtual bool flush() = 0;

 protected:
  ~console_output() = default;
};

}  // namespace renumber
