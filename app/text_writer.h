// Buffered writing of one output file. The writer is the only code that writes a line end to a
// file: every line end reaches the file in its stored form.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "byte_stream.h"
#include "stored_text.h"

namespace renumber {

class text_writer {
 public:
  static constexpr std::size_t default_buffer_size = std::size_t{1} << 18;

  // Writes to `sink` through a buffer of `buffer_size` bytes.
  explicit text_writer(byte_sink& sink, std::size_t buffer_size = default_buffer_size);

  // Writes `text`, whose lines end with LF, storing each line end in its stored form.
  void write_text(std::string_view text);

  // The same for text known to hold no LF but, perhaps, as its last byte (one line, or part of
  // one): it needs no search. Header lines and the words of a change record are written so.
  // Inline: most of these are a few bytes, many of them words of known size.
  void write_line(std::string_view line) {
    if (!line.empty() && line.back() == stored_text::line_feed) {
      put(line.data(), line.size() - 1);
      put(stored_text::line_end);
    } else {
      put(line);
    }
  }

  // Writes `lines`, whole lines as the menu file stores them, storing each line end, CR LF or a
  // lone LF, in its stored form.
  void write_stored_lines(std::string_view lines);

  // The same for lines known to hold no lone LF, which are then written as they are.
  void write_stored(std::string_view lines) {
    if constexpr (stored_text::cr_lf_is_line_end) {
      put(lines);
    } else {
      write_stored_lines(lines);
    }
  }

  // Hands everything buffered to the sink; returns false if this or any earlier write failed.
  bool flush();

  // Returns false once a write to the sink has failed; later writes are then dropped.
  bool ok() const { return ok_; }

 private:
  // Most writes are short and fit: those are copied here, inline; the rest go to put_slowly().
  void put(const char* data, std::size_t size) {
    if (size <= capacity_ - used_ && ok_) {
      std::memcpy(buffer_.get() + used_, data, size);
      used_ += size;
    } else {
      put_slowly(data, size);
    }
  }
  void put(std::string_view bytes) { put(bytes.data(), bytes.size()); }
  void put_slowly(const char* data, std::size_t size);
  // Puts [p, end) with each LF that `next_line_feed(from, end)` finds stored as a line end.
  template <typename line_feed_search>
  void put_lines(const char* p, const char* end, line_feed_search next_line_feed);
  // Puts the stored lines [p, end) with each line end, CR LF or a lone LF, stored as a line end.
  void put_lines_with_new_ends(const char* p, const char* end);

  byte_sink& sink_;
  std::size_t capacity_;
  // Not filled when made: only the part a run uses is ever touched (a std::vector's zeros cost a
  // run on a 1 KB menu file 15% of its time, 300 paired runs).
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

}  // namespace renumber
