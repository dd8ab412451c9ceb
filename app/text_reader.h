// Reads the menu file's text in runs of whole lines, as they are stored.
//
// A line ends at LF (stored as CR LF or as a lone LF); a CR not followed by LF is an ordinary
// byte. A byte 0x1A ends the input for good. Lines may be of any length: the buffer grows to
// hold the longest one, so memory does not depend on the size of the file.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "byte_stream.h"

namespace renumber {

enum class read_status { lines, end, failed };

class text_reader {
 public:
  static constexpr std::size_t default_block_size = std::size_t{1} << 20;

  // Reads from `source` in blocks of `block_size` bytes (more only for a longer line).
  explicit text_reader(byte_source& source, std::size_t block_size = default_block_size);

  // On `lines`, sets `stored` to the next run of one or more whole lines, line ends included as
  // stored; the last line of the input may lack its LF. The view stays valid until the next call.
  read_status next_lines(std::string_view& stored);

 private:
  byte_source& source_;
  std::vector<char> buffer_;
  std::size_t pending_begin_ = 0;  // a line begun but not yet ended lies in [pending_begin_, end_)
  std::size_t end_ = 0;
  bool input_ended_ = false;
};

}  // namespace renumber
