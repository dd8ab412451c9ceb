// Buffered writing of one output file, every line end in its stored form.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "byte_stream.h"
#include "header_renumberer.h"
#include "stored_text.h"

namespace renumber {

class text_writer {
 public:
  static constexpr std::size_t default_buffer_size = std::size_t{1} << 18;
  // The buffer's size once this much has been written: the output is large.
  static constexpr std::size_t large_buffer_size = std::size_t{1} << 20;
  static constexpr std::size_t large_output_size = std::size_t{32} << 20;

  // Writes to `sink` through a buffer of `buffer_size` bytes.
  explicit text_writer(byte_sink& sink, std::size_t buffer_size = default_buffer_size);

  // Writes `text`, which holds no LF, as it is. Inline: most are a few bytes.
  void write(std::string_view text) {
    if (text.size() <= capacity_ - used_ && ok_) {
      std::memcpy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      write_slowly(text);
    }
  }

  // Writes a line end.
  void end_line() { write(stored_text::line_end); }

  // Writes `text` as the renumberer gave it in place of a line.
  void write_piece(const piece_text& text) {
    write(text.prefix);
    write(text.numbered);
    write(text.tail);
    if (text.ends_line) end_line();
  }

  // Writes `lines`, lines as the menu file stores them, each line end (CR LF or a lone LF) in its
  // stored form.
  void write_stored(std::string_view lines);

  // The same for lines known to hold no lone LF: they are written as they are.
  void write_stored_as_written(std::string_view lines) { write(lines); }

  // Hands everything buffered to the sink; returns false if this or any earlier write failed.
  bool flush();

  // Returns false once a write to the sink has failed; later writes are then dropped.
  bool ok() const { return ok_; }

 private:
  void write_slowly(std::string_view text);

  byte_sink& sink_;
  std::size_t capacity_;
  // Not filled when made: a std::vector's zeros cost a run on a 1 KB menu file 15% of its time.
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t flushed_ = 0;  // bytes handed to the sink so far, up to large_output_size
  bool ok_ = true;
};

}  // namespace renumber
