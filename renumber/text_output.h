// Where text goes as it is written, in order: the console, to which the renumberer prints its
// warnings and the run its messages. Not a C++ stream: the first stream a program makes builds
// the C++ library's whole locale, every facet of it, and std::cin builds the eight standard
// streams. Without them a whole run took 0.96 of the time on a 1 KB menu file (1000 paired
// runs) and 0.97 on 100 KB (600), CPU time 0.96 on both; load 2.2.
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
