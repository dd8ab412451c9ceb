// The background writer thread, and the hand-over of one buffer at a time.
#include "background_sink.h"

#include <new>
#include <system_error>
#include <utility>

namespace renumber {

background_sink::background_sink(byte_sink& target) : target_(target) {
  try {
    writer_ = std::thread([this] { write_in_background(); });
  } catch (const std::system_error&) {
    // Without a thread of its own the sink writes on the caller's.
  }
}

background_sink::~background_sink() { stop(); }

bool background_sink::wait_until_idle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !busy_; });
  return !failed_;
}

bool background_sink::write_directly(const char* data, std::size_t size) {
  if (!target_.write(data, size)) failed_ = true;
  return !failed_;
}

bool background_sink::write(const char* data, std::size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!wait_until_idle(lock)) return false;
  return write_directly(data, size);
}

bool background_sink::write_buffer(std::vector<char>& buffer, std::size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!wait_until_idle(lock)) return false;
  if (writer_.joinable()) {
    try {
      // Only the first hand-over allocates: later ones get back a buffer of this size.
      handed_over_.resize(buffer.size());
      handed_over_.swap(buffer);
      handed_over_size_ = size;
      busy_ = true;
      changed_.notify_all();
      return true;
    } catch (const std::bad_alloc&) {
      // No memory for a second buffer: written directly, below.
    }
  }
  return write_directly(buffer.data(), size);
}

void background_sink::write_in_background() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    // Nothing else touches the buffer handed over until `busy_` is cleared.
    lock.unlock();
    bool written = false;
    try {
      written = target_.write(handed_over_.data(), handed_over_size_);
    } catch (...) {
      // A sink that throws has failed to write; the exception cannot cross to the caller's
      // thread, and would end the process if it left this one.
    }
    lock.lock();
    if (!written) failed_ = true;
    busy_ = false;
    changed_.notify_all();
  }
}

void background_sink::stop() {
  if (!writer_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    wait_until_idle(lock);
    stopping_ = true;
    changed_.notify_all();
  }
  writer_.join();
}

bool background_sink::close() {
  stop();
  const bool written = !failed_;
  return target_.close() && written;
}

}  // namespace renumber
