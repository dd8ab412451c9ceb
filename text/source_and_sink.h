// Where the run's bytes come from and go to: files on disk, or memory in tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace renumber {

// What one read yielded: `count` bytes, 0 at the end, or a failure.
struct read_result {
  std::size_t count = 0;
  bool failed = false;
};

// A source of bytes, read in order.
class byte_source {
 public:
  virtual ~byte_source() = default;
  // Reads up to `size` bytes into `buffer`; a count of 0 without failure means the end.
  virtual read_result read(char* buffer, std::size_t size) = 0;
  // True if the source may have changed since it was opened, so that what was read may mix two
  // versions of it; a source that cannot change, or cannot tell, says false.
  virtual bool changed_since_open() { return false; }
  // Returns how many bytes the source holds, where that is known before reading; else 0.
  virtual std::uint64_t size_hint() const { return 0; }
  // Ends reading; returns false if that failed. Nothing is read after it.
  virtual bool close() = 0;
};

// A sink of bytes, written in order.
class byte_sink {
 public:
  virtual ~byte_sink() = default;
  // Writes all `size` bytes of `data`; returns false if they could not all be written.
  virtual bool write(const char* data, std::size_t size) = 0;
  // Ends writing, with everything written stored; returns false if that failed.
  virtual bool close() = 0;
};

}  // namespace renumber
