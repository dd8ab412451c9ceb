// Writing in the background: a sink that hands each full buffer to a thread of its own and
// returns with an empty one, so that the pass goes on renumbering while the system stores what
// was written before. Whole runs of the tool, paired with writing on the pass's own thread,
// medians of 15 to 25 pairs: the 200 MB benchmark file 0.86 of the time, every header renumbered
// 0.91, all-LF 0.83. The buffer changes hands without a copy: a first version that copied it
// kept only half the gain (0.93 on the benchmark file).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "byte_stream.h"

namespace renumber {

class background_sink final : public byte_sink {
 public:
  // Writes to `target`, which it does not own, from a thread of its own; if no thread can be
  // started, every write is made directly.
  explicit background_sink(byte_sink& target);
  // Waits for the write in progress; does not close the target.
  ~background_sink() override;
  background_sink(const background_sink&) = delete;
  background_sink& operator=(const background_sink&) = delete;

  // Writes `data` directly, once the write in progress is done; returns false, and drops
  // `data`, once an earlier write has failed.
  bool write(const char* data, std::size_t size) override;
  // Takes `buffer` for the thread to write and puts in its place the one written before, of the
  // same size; returns at once. Returns false, and drops the bytes, once an earlier write has
  // failed. Writes reach the target in the order they were made.
  bool write_buffer(std::vector<char>& buffer, std::size_t size) override;
  // Waits for every write to be done, then closes the target; returns false if any write or
  // the close failed.
  bool close() override;

 private:
  // Waits until no write is in progress; returns false if any write so far failed.
  bool wait_until_idle(std::unique_lock<std::mutex>& lock);
  // Writes on the caller's thread, with the lock held and no write in progress.
  bool write_directly(const char* data, std::size_t size);
  void write_in_background();
  void stop();

  byte_sink& target_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> handed_over_;  // while `busy_`, its first `handed_over_size_` bytes are written
  std::size_t handed_over_size_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  std::thread writer_;
};

}  // namespace renumber
