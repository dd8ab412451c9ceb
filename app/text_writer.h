// Buffered writing of one output file, with LF line ends stored as CR LF.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "byte_stream.h"

namespace renumber {

class text_writer {
 public:
  static constexpr std::size_t default_buffer_size = std::size_t{1} << 18;

  // Writes to `sink` through a buffer of `buffer_size` bytes.
  explicit text_writer(byte_sink& sink, std::size_t buffer_size = default_buffer_size);

  // Writes `bytes` exactly as they are to be stored.
  void write_stored(std::string_view bytes);

  // Writes `text`, storing each LF as CR LF and every other byte as it is.
  void write_text(std::string_view text);

  // Hands everything buffered to the sink; returns false if this or any earlier write failed.
  bool flush();

  // Returns false once a write to the sink has failed; later writes are then dropped.
  bool ok() const { return ok_; }

 private:
  void put(const char* data, std::size_t size);

  byte_sink& sink_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

}  // namespace renumber
