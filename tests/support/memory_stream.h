// In-memory byte sources and sinks, so tests can run the reader, the writer and the pass on
// strings, with reads and writes that come in small pieces or fail on purpose; and a console
// and its input in memory, for the renumberer and the run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "console.h"
#include "source_and_sink.h"

namespace renumber::testing {

// Yields `bytes`, at most `chunk` bytes a read; fails at offset `fail_at` if that is set, or
// throws std::bad_alloc there if `runs_out_of_memory` is set, as a pass does when memory runs
// out. Its close fails if `close_fails` is set; it says it changed since it was opened if
// `changed` is set, as a menu file rewritten while it is read. It claims to hold `claimed_size`
// bytes, as a file on a disk tells its size (0: not known).
class memory_source final : public byte_source {
 public:
  static constexpr std::size_t never = static_cast<std::size_t>(-1);

  explicit memory_source(std::string_view bytes, std::size_t chunk = never,
                         std::size_t fail_at = never)
      : bytes_(bytes), chunk_(chunk), fail_at_(fail_at) {}

  read_result read(char* buffer, std::size_t size) override {
    if (offset_ >= fail_at_) {
      if (runs_out_of_memory) throw std::bad_alloc();
      return {0, true};
    }
    std::size_t count = std::min({size, chunk_, bytes_.size() - offset_, fail_at_ - offset_});
    if (count > 0) std::memcpy(buffer, bytes_.data() + offset_, count);
    offset_ += count;
    return {count, false};
  }

  bool changed_since_open() override { return changed; }

  bool close() override {
    closed = true;
    return !close_fails;
  }

  std::uint64_t size_hint() const override { return claimed_size; }

  // How many bytes have been read so far.
  std::size_t offset() const { return offset_; }

  bool runs_out_of_memory = false;
  bool close_fails = false;
  bool changed = false;
  bool closed = false;
  std::uint64_t claimed_size = 0;

 private:
  std::string_view bytes_;
  std::size_t chunk_;
  std::size_t fail_at_;
  std::size_t offset_ = 0;
};

// Collects what is written; refuses writes once `capacity` bytes would be exceeded, and the next
// `writes_to_refuse` writes whatever their size, as a disk that is full for a moment. Its close
// fails if `close_fails` is set.
class memory_sink final : public byte_sink {
 public:
  explicit memory_sink(std::size_t capacity = static_cast<std::size_t>(-1)) : capacity_(capacity) {}

  bool write(const char* data, std::size_t size) override {
    if (writes_to_refuse > 0) {
      --writes_to_refuse;
      return false;
    }
    if (size > capacity_ - bytes.size()) return false;
    bytes.append(data, size);
    return true;
  }

  bool close() override {
    closed = true;
    return !close_fails;
  }

  std::string bytes;
  int writes_to_refuse = 0;
  bool close_fails = false;
  bool closed = false;

 private:
  std::size_t capacity_;
};

// A console that keeps what is written to it, and how much of that had been flushed by the last
// flush. Room for 64 KiB is made when it is made, so that a run that writes no more allocates
// nothing for it. With `fails` set, it keeps nothing and every flush fails, as a console that
// cannot be written.
class memory_console final : public console_output {
 public:
  memory_console() { text_.reserve(std::size_t{1} << 16); }

  void write(std::string_view text) override {
    if (!fails) text_.append(text);
  }

  bool flush() override {
    flushed_size = text_.size();
    return !fails;
  }

  // Returns everything written.
  const std::string& str() const { return text_; }

  bool fails = false;
  std::size_t flushed_size = 0;

 private:
  std::string text_;
};

// Console input from memory: each wait takes the next line of `text`, up to and with its LF, or
// the rest when no LF is left.
class memory_input final : public console_input {
 public:
  explicit memory_input(std::string_view text = "") : text_(text) {}

  void wait_for_line() override {
    ++waits;
    const std::size_t lf = text_.find('\n', taken_);
    taken_ = lf == std::string_view::npos ? text_.size() : lf + 1;
  }

  // Returns what no wait has taken.
  std::string_view rest() const { return text_.substr(taken_); }

  int waits = 0;

 private:
  std::string_view text_;
  std::size_t taken_ = 0;
};

}  // namespace renumber::testing
