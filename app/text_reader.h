// Reads the menu file's text in runs of whole lines, as they are stored.
//
// A line ends at LF (stored as CR LF or as a lone LF); a CR not followed by LF is an ordinary
// byte. The end-of-input byte ends the input for good. Lines may be of any length: the buffer
// grows to hold the longest one, so its size is bounded by the longest line and the block size,
// not by the size of the file.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "byte_stream.h"

namespace renumber {

// What a read of lines met: lines, the end of the input, a failed read, or too little memory for a
// line.
enum class read_status { lines, end, failed, out_of_memory };

class text_reader {
 public:
  static constexpr std::size_t default_block_size = std::size_t{1} << 18;
  // The block size once this much has been read: the input is large.
  static constexpr std::size_t large_block_size = std::size_t{1} << 20;
  static constexpr std::size_t large_input_size = std::size_t{32} << 20;

  // Reads from `source` in blocks of `block_size` bytes (more only for a longer line).
  explicit text_reader(byte_source& source, std::size_t block_size = default_block_size);

  // On `lines`, sets `run` to the next one or more whole lines, line ends included as stored;
  // the last line of the input may lack its LF. The run stays valid until the next call. Returns
  // `failed` if the source fails, `out_of_memory` if a line is too long for the memory there is.
  read_status next_lines(std::string_view& run);

  // Returns the size of the buffer: at most twice the longest line or the block size, whichever
  // is larger.
  std::size_t buffer_size() const { return capacity_; }

 private:
  bool make_room();
  void take_larger_blocks();

  struct free_memory {
    void operator()(char* memory) const { std::free(memory); }
  };

  byte_source& source_;
  std::size_t block_size_;
  // Grown with realloc, which can extend a large block in place rather than copy it.
  std::unique_ptr<char, free_memory> buffer_;
  std::size_t capacity_;
  std::size_t pending_begin_ = 0;  // a line begun but not yet ended lies in [pending_begin_, end_)
  std::size_t end_ = 0;
  std::size_t read_ = 0;  // bytes read so far, up to large_input_size
  bool input_ended_ = false;
  bool out_of_memory_ = false;
};

}  // namespace renumber
