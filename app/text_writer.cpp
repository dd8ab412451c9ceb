// The buffer behind text_writer, and the line-end conversion of what it writes.
#include "text_writer.h"

#include <cstring>

#include "line_scan.h"
#include "stored_text.h"

namespace renumber {

text_writer::text_writer(byte_sink& sink, std::size_t buffer_size)
    : sink_(sink), buffer_(buffer_size > 0 ? buffer_size : 1) {}

void text_writer::write_text(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const char* const lf = find_byte(p, end, stored_text::line_feed);
    put(p, static_cast<std::size_t>(lf - p));
    if (lf == end) return;
    put(stored_text::line_end);
    p = lf + 1;
  }
}

void text_writer::write_stored_lines(std::string_view lines) {
  const char* p = lines.data();
  const char* const end = p + lines.size();
  for (;;) {
    // Each search starts a line: the run starts one, and so does the byte after an LF.
    const char* const lf = find_lone_line_feed(p, end);
    put(p, static_cast<std::size_t>(lf - p));
    if (lf == end) return;
    put(stored_text::line_end);
    p = lf + 1;
  }
}

bool text_writer::flush() {
  if (ok_ && used_ > 0) ok_ = sink_.write(buffer_.data(), used_);
  used_ = 0;
  return ok_;
}

void text_writer::put(const char* data, std::size_t size) {
  if (!ok_ || size == 0) return;
  if (size > buffer_.size() - used_) {
    if (!flush()) return;
    // A block at least as large as the buffer goes straight to the sink, saving a copy.
    if (size >= buffer_.size()) {
      ok_ = sink_.write(data, size);
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
}

}  // namespace renumber
