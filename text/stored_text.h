// Text as the files store it: the line-end convention, the byte that ends the menu file, a start
// the tool cannot read, the searches for the few bytes that need work (the pass finds its header
// lines with them), and the reader and writer of stored text.
//
// Two forms of stored text. As the menu file holds it ("held"), a line ends with CR LF or with a
// lone LF, one without a CR right before it (a CR not followed by LF is an ordinary byte). As the
// outputs are written ("written"), every line ends with `line_end`, CR LF. Within the tool a line
// ends with a single LF. So held lines without a lone LF are already in the written form and are
// copied as they are; only a lone LF needs its CR.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "line.h"
#include "short_bytes.h"
#include "source_and_sink.h"

namespace renumber {
namespace stored_text {

inline constexpr char line_feed = '\n';
inline constexpr char carriage_return = '\r';

// How every line end is written in the outputs, and how the menu file mostly holds it.
inline constexpr std::string_view line_end = "\r\n";

// A byte that ends the menu file for good: nothing from it on is read.
inline constexpr char end_of_input = '\x1a';

// True if `text`, the menu file's first lines, begins with a UTF-16 byte-order mark (FF FE or
// FE FF): read as bytes, its text would be garbled.
inline bool starts_as_utf16(std::string_view text) {
  const std::string_view start = text.substr(0, 2);
  return start == "\xff\xfe" || start == "\xfe\xff";
}

// Returns `held`, one line as the menu file holds it, up to and with its LF if it has one, as the
// tool reads it: its text without its line end, and whether it has one.
inline line as_read(std::string_view held) {
  if (held.empty() || held.back() != line_feed) return {held, false};
  held.remove_suffix(held.size() >= 2 && held[held.size() - 2] == carriage_return ? 2 : 1);
  return {held, true};
}

}  // namespace stored_text

// The two searches: find_byte returns the first `wanted` byte in [begin, end), or `end`;
// find_lone_line_feed the first lone LF in [begin, end), which begins a line, or `end`. Their SSE2
// forms serve any processor (a byte at a time where the compiler targets no SSE2).
const char* find_byte_sse2(const char* begin, const char* end, char wanted);
const char* find_lone_line_feed_sse2(const char* begin, const char* end);
#if RENUMBER_AVX2
// Chosen once, at start, in avx2_searches.cpp: AVX2 where the processor has it, else SSE2.
using byte_search = const char* (*)(const char* begin, const char* end, char wanted);
using line_feed_search = const char* (*)(const char* begin, const char* end);
extern const byte_search find_byte;
extern const line_feed_search find_lone_line_feed;
#else
inline const char* find_byte(const char* begin, const char* end, char wanted) {
  return find_byte_sse2(begin, end, wanted);
}
inline const char* find_lone_line_feed(const char* begin, const char* end) {
  return find_lone_line_feed_sse2(begin, end);
}
#endif

// Returns the first header start (`header_start` at a line start) in [begin, end), which begins
// a line; or `end`.
const char* find_header_start(const char* begin, const char* end);

// The reader's blocks and the writers' buffers: 256 KiB, and 1 MiB once 32 MiB have passed, which
// takes 0.96 of the time on 200 MB; small files keep the small size (1 MiB: 1.10 on 2 MB). A
// source known to hold at least 32 MiB gets 1 MiB from the start: 0.98 of the time on 200 MB.
inline constexpr std::size_t default_block_size = std::size_t{1} << 18;
inline constexpr std::size_t large_block_size = std::size_t{1} << 20;
inline constexpr std::size_t large_file_size = std::size_t{32} << 20;

// What a read of lines met: lines, the end of the input, a failed read, or too little memory.
enum class read_status { lines, end, failed, out_of_memory };

// Reads the menu file's text in runs of whole lines, as held, up to the end-of-input byte. The
// buffer grows to hold the longest line, so its size is bounded by that and the block size.
class text_reader {
 public:
  // Reads from `source` in blocks of `block_size` bytes (more only for a longer line), of
  // large_block_size from the start for a source whose size_hint() is large_file_size or more.
  explicit text_reader(byte_source& source, std::size_t block_size = default_block_size);

  // True if the source is known to be large, and is read in large blocks from the start.
  bool known_large() const { return known_large_; }

  // Sets `run` to the next whole lines, line ends as held (the last may lack its LF), valid
  // until the next call; or returns why there are none.
  read_status next_lines(std::string_view& run);

  // Reads the next lines as next_lines does, leaving them to be given again by next_lines.
  read_status read_ahead(std::string_view& run);

  // True if the source may have changed since it was opened (see byte_source).
  bool source_changed() { return source_.changed_since_open(); }

  // Closes the source; false if that failed. Nothing is read after it.
  bool close() { return source_.close(); }

  // The tests' look at the buffer's size.
  friend struct text_reader_inspector;

 private:
  bool resize(std::size_t capacity);

  struct free_memory {
    void operator()(char* memory) const { std::free(memory); }
  };

  byte_source& source_;
  std::size_t block_size_;
  // Grown with realloc, which can extend a large block in place rather than copy it.
  std::unique_ptr<char, free_memory> buffer_;
  std::size_t capacity_ = 0;
  std::size_t pending_begin_ = 0;  // a line begun but not yet ended lies in [pending_begin_, end_)
  std::size_t end_ = 0;
  std::size_t read_ = 0;         // bytes read so far, up to large_file_size
  std::size_t given_again_ = 0;  // the size of lines read ahead, still to be given
  bool input_ended_ = false;
  bool out_of_memory_ = false;
  bool known_large_ = false;
};

// Buffered writing of one output, every line end in the written form.
class text_writer {
 public:
  // Writes to `sink` through a buffer of `buffer_size` bytes.
  explicit text_writer(byte_sink& sink, std::size_t buffer_size = default_block_size);

  // Writes `text` as it is: text without an LF, or held lines without a lone LF.
  void write(std::string_view text) {
    if (text.size() <= capacity_ - used_ && ok_) {
      // Inline for the few bytes of a header's parts, not a call to memcpy: 0.985 of the CPU
      // time on 200 MB, 0.96 with every header renumbered.
      short_bytes::copy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      write_slowly(text);
    }
  }

  // Writes a line end.
  void end_line() { write(stored_text::line_end); }

  // Writes `written` as the renumberer gave it in place of a line.
  void write_line(const renumbered_line& written) {
    write(written.prefix);
    write(written.numbered);
    write(written.tail);
    if (written.ends_line) end_line();
  }

  // Writes `lines`, as the menu file holds them, in the written form: every lone LF as CR LF.
  void write_held_lines(std::string_view lines);

  // Writes the held lines [begin, end) in the written form; `without_lone_line_feed` says that
  // they hold no lone LF, so that they are written as they are.
  void write_held_lines(const char* begin, const char* end, bool without_lone_line_feed) {
    const std::string_view lines(begin, static_cast<std::size_t>(end - begin));
    if (without_lone_line_feed) {
      write(lines);
    } else {
      write_held_lines(lines);
    }
  }

  // Hands everything buffered to the sink; false if this or any earlier write failed.
  bool flush();

  // Makes the buffer large_block_size now, as it becomes once the output is large, for an output
  // known to become large; without the memory for it, the buffer stays as it is.
  void expect_large_output();

  // False once a write to the sink has failed; later writes are then dropped.
  bool ok() const { return ok_; }

 private:
  void write_slowly(std::string_view text);
  // Makes the buffer large_block_size, keeping what it holds, where there is the memory for it.
  void grow_to_large_block();

  byte_sink& sink_;
  std::size_t capacity_;
  // Not filled when made: a std::vector's zeros cost a run on a 1 KB menu file 15% of its time.
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t flushed_ = 0;  // bytes handed to the sink so far, up to large_file_size
  bool ok_ = true;
};

}  // namespace renumber
