// The buffer behind text_writer.
#include "text_writer.h"

#include <cstring>

namespace renumber {

text_writer::text_writer(byte_sink& sink, std::size_t buffer_size)
    : sink_(sink), buffer_(buffer_size > 0 ? buffer_size : 1) {}

void text_writer::write_stored(std::string_view bytes) { put(bytes.data(), bytes.size()); }

void text_writer::write_text(std::string_view text) {
  while (!text.empty()) {
    const void* found = std::memchr(text.data(), '\n', text.size());
    if (found == nullptr) {
      put(text.data(), text.size());
      return;
    }
    const std::size_t line_size =
        static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    put(text.data(), line_size);
    put("\r\n", 2);
    text.remove_prefix(line_size + 1);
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
