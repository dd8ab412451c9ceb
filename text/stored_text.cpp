// The searches, the reader and the writer of stored text.
#include "stored_text.h"

#include <algorithm>
#include <cstdint>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace renumber {
namespace {

using stored_text::carriage_return;
using stored_text::line_feed;

#ifdef __SSE2__
// The few SSE2 operations of the searches and the bulk copy, on unaligned blocks of 16 bytes.
__m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store(char* p, __m128i bytes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes); }
__m128i all(char byte) { return _mm_set1_epi8(byte); }
unsigned mask_of(__m128i matches) { return static_cast<unsigned>(_mm_movemask_epi8(matches)); }
unsigned lowest_bit_index(unsigned mask) { return static_cast<unsigned>(__builtin_ctz(mask)); }

// Marks each LF of the 16 bytes at `block` that has no CR right before it.
__m128i lone_line_feeds(const char* block) {
  return _mm_andnot_si128(_mm_cmpeq_epi8(load(block - 1), all(carriage_return)),
                          _mm_cmpeq_epi8(load(block), all(line_feed)));
}
#endif

// Room the bulk copy wants beyond twice its input: a vector store may run past its last byte.
constexpr std::size_t copy_slack = 16;

// Copies the held lines [p, end), which may begin and end anywhere in a line, to `out`, which has
// room for 2 * (end - p) + copy_slack bytes, in the written form: each lone LF as CR LF;
// `after_carriage_return` says whether the byte before `p` was a CR. Returns the end of what it
// wrote. A CR goes in before each lone LF and the block's rest is stored again, one byte on: 0.83
// of the time of a copy a line, LF files.
char* copy_held_lines(const char* p, const char* end, char* out, bool after_carriage_return) {
  const char* const start = p;
#ifdef __SSE2__
  if (end - p >= 33) {
    // The first byte's byte before it is not in [p, end).
    if (*p == line_feed && !after_carriage_return) *out++ = carriage_return;
    *out++ = *p++;
    // Each round may read 15 bytes past its block, when it stores the block's rest again.
    for (; end - p >= 32; p += 16) {
      // Most rounds find no lone LF in two blocks, and store both at once.
      const __m128i first = load(p);
      const __m128i second = load(p + 16);
      const __m128i first_lone = lone_line_feeds(p);
      const __m128i second_lone = lone_line_feeds(p + 16);
      store(out, first);
      if (mask_of(_mm_or_si128(first_lone, second_lone)) == 0) {
        store(out + 16, second);
        out += 32;
        p += 16;
        continue;
      }
      unsigned lone = mask_of(first_lone);
      const char* stored = p;  // bytes before this are in `out`, which points past them
      while (lone != 0) {
        const char* const lone_lf = p + lowest_bit_index(lone);
        lone &= lone - 1;
        out += lone_lf - stored;
        *out++ = carriage_return;
        stored = lone_lf;
        store(out, load(stored));
      }
      out += p + 16 - stored;
    }
  }
#endif
  // The rest, under two blocks. Up to its first LF it holds no line end; from there on the
  // searches start at line starts.
  const char* const lf = find_byte(p, end, line_feed);
  std::memcpy(out, p, static_cast<std::size_t>(lf - p));
  out += lf - p;
  if (lf != end) {
    if (lf == start ? !after_carriage_return : lf[-1] != carriage_return) {
      *out++ = carriage_return;
    }
    *out++ = line_feed;
    p = lf + 1;
    while (p < end) {
      const char* const lone = find_lone_line_feed(p, end);
      std::memcpy(out, p, static_cast<std::size_t>(lone - p));
      out += lone - p;
      if (lone == end) break;
      std::memcpy(out, stored_text::line_end.data(), stored_text::line_end.size());
      out += stored_text::line_end.size();
      p = lone + 1;
    }
  }
  return out;
}

#ifdef __SSE2__
// Returns the first byte in [p, end), at least 16 of them, that `marks` marks in the 16-byte block
// it is given, or `end`: the loop that both SSE2 searches share, `blocks_a_round` blocks a round
// and one test for all of them, which cuts the work of the rounds that find nothing.
template <std::ptrdiff_t blocks_a_round, typename block_marks>
const char* first_marked(const char* p, const char* end, block_marks marks) {
  static_assert(blocks_a_round >= 1 && blocks_a_round <= 4, "a round's marks fill 64 bits");
  constexpr std::ptrdiff_t round = 16 * blocks_a_round;
  for (; end - p >= round; p += round) {
    __m128i marked[blocks_a_round];
    __m128i any = marked[0] = marks(p);
    for (std::ptrdiff_t block = 1; block < blocks_a_round; ++block) {
      marked[block] = marks(p + 16 * block);
      any = _mm_or_si128(any, marked[block]);
    }
    if (mask_of(any) != 0) {
      std::uint64_t found = 0;
      for (std::ptrdiff_t block = 0; block < blocks_a_round; ++block) {
        found |= std::uint64_t{mask_of(marked[block])} << (16 * block);
      }
      return p + __builtin_ctzll(found);
    }
  }
  for (; end - p >= 16; p += 16) {
    if (const unsigned found = mask_of(marks(p))) return p + lowest_bit_index(found);
  }
  if (p == end) return end;
  // The last block ends at the end: the bytes it shares with the one before held no mark.
  const unsigned found = mask_of(marks(end - 16));
  return found != 0 ? end - 16 + lowest_bit_index(found) : end;
}
#endif

}  // namespace

const char* find_byte_sse2(const char* begin, const char* end, char wanted) {
#ifdef __SSE2__
  // Against the C library's memchr: 0.87 of the time of the Windows build under wine, 20 MB.
  if (end - begin >= 16) {
    const __m128i target = all(wanted);
    return first_marked<4>(
        begin, end, [target](const char* block) { return _mm_cmpeq_epi8(load(block), target); });
  }
#endif
  for (const char* p = begin; p < end; ++p) {
    if (*p == wanted) return p;
  }
  return end;
}

const char* find_lone_line_feed_sse2(const char* begin, const char* end) {
  if (begin == end || *begin == line_feed) return begin;
  const char* p = begin + 1;
#ifdef __SSE2__
  if (end - p >= 16) return first_marked<2>(p, end, lone_line_feeds);
#endif
  for (; p < end; ++p) {
    if (*p == line_feed && p[-1] != carriage_return) return p;
  }
  return end;
}

const char* find_header_start(const char* begin, const char* end) {
  // A header's first byte is rare inside a line: each one found is checked for a line start.
  for (const char* p = begin; p < end; ++p) {
    p = find_byte(p, end, header_start);
    if (p == end || p == begin || p[-1] == line_feed) return p;
  }
  return end;
}

text_reader::text_reader(byte_source& source, std::size_t block_size)
    : source_(source), block_size_(std::max<std::size_t>(block_size, 1)) {
  if (source_.size_hint() >= large_file_size) {
    known_large_ = true;
    block_size_ = std::max(block_size_, large_block_size);
    read_ = large_file_size;
  }
  out_of_memory_ = !resize(block_size_);
}

bool text_reader::resize(std::size_t capacity) {
  char* const resized = static_cast<char*>(std::realloc(buffer_.get(), capacity));
  if (resized == nullptr) return false;
  static_cast<void>(buffer_.release());  // realloc has freed the old block, or grown it in place
  buffer_.reset(resized);
  capacity_ = capacity;
  return true;
}

read_status text_reader::read_ahead(std::string_view& run) {
  const read_status status = next_lines(run);
  if (status == read_status::lines) given_again_ = run.size();
  return status;
}

read_status text_reader::next_lines(std::string_view& run) {
  if (out_of_memory_) return read_status::out_of_memory;
  if (given_again_ > 0) {
    // The buffer still holds them: nothing has been read since.
    run = {buffer_.get(), given_again_};
    given_again_ = 0;
    return read_status::lines;
  }
  char* buffer = buffer_.get();
  if (pending_begin_ > 0) {
    std::memmove(buffer, buffer + pending_begin_, end_ - pending_begin_);
    end_ -= pending_begin_;
    pending_begin_ = 0;
  }
  for (;;) {
    if (input_ended_) {
      if (end_ == 0) return read_status::end;
      run = {buffer, end_};
      end_ = 0;
      return read_status::lines;
    }
    if (read_ == large_file_size && block_size_ < large_block_size) {
      block_size_ = large_block_size;
      // Without the memory for it, the smaller block serves as before.
      if (capacity_ < large_block_size) resize(large_block_size);
    }
    // The buffer grows only when one line fills it, by half or by a block, whichever is more, so
    // that a line of any length takes few reallocations.
    const std::size_t growth = std::max(capacity_ / 2, block_size_);
    if (end_ == capacity_ && (capacity_ > SIZE_MAX - growth || !resize(capacity_ + growth))) {
      out_of_memory_ = true;
      return read_status::out_of_memory;
    }
    buffer = buffer_.get();

    const read_result got = source_.read(buffer + end_, capacity_ - end_);
    if (got.failed) return read_status::failed;
    if (got.count == 0) {
      input_ended_ = true;
      continue;
    }
    read_ = std::min(read_ + got.count, large_file_size);
    const char* const fresh = buffer + end_;
    const char* fresh_end = fresh + got.count;
    if (const char* const end_byte = find_byte(fresh, fresh_end, stored_text::end_of_input);
        end_byte != fresh_end) {
      fresh_end = end_byte;
      input_ended_ = true;
    }
    end_ = static_cast<std::size_t>(fresh_end - buffer);

    // Only the fresh bytes can hold a line end: the pending line had none. The search passes over
    // a block of a long line at once; the last LF is then found from the end, never further back
    // than the first.
    const char* const first_lf = find_byte(fresh, fresh_end, stored_text::line_feed);
    if (first_lf == fresh_end) continue;
    const char* lines_end = fresh_end;
    while (lines_end[-1] != stored_text::line_feed) --lines_end;
    run = {buffer, static_cast<std::size_t>(lines_end - buffer)};
    pending_begin_ = run.size();
    return read_status::lines;
  }
}

text_writer::text_writer(byte_sink& sink, std::size_t buffer_size)
    : sink_(sink),
      capacity_(buffer_size > 0 ? buffer_size : 1),
      buffer_(new char[capacity_]) {}  // not std::make_unique, which fills it with zeros

void text_writer::write_held_lines(std::string_view lines) {
  const char* p = lines.data();
  const char* const end = p + lines.size();
  constexpr std::size_t least_input = 64;
  constexpr std::size_t least_room = 2 * least_input + copy_slack;
  if (capacity_ >= least_room) {
    // Straight into the buffer, in pieces that fit, cut anywhere: a piece knows whether the byte
    // before it was a CR. The lines begin a line, or follow a header's "]".
    while (ok_ && p < end) {
      std::size_t room = capacity_ - used_;
      if (room < least_room) {
        if (!flush()) return;
        room = capacity_;
      }
      const char* const piece_end =
          p + std::min(static_cast<std::size_t>(end - p), (room - copy_slack) / 2);
      const bool after_carriage_return = p != lines.data() && p[-1] == carriage_return;
      char* const out = buffer_.get() + used_;
      used_ +=
          static_cast<std::size_t>(copy_held_lines(p, piece_end, out, after_carriage_return) - out);
      p = piece_end;
    }
    return;
  }
  // A buffer too small for the copy (a few bytes): line by line. Each search starts a line: the
  // lines start one, and so does the byte after an LF.
  while (p < end) {
    const char* const lone = find_lone_line_feed(p, end);
    write(std::string_view(p, static_cast<std::size_t>(lone - p)));
    if (lone == end) return;
    end_line();
    p = lone + 1;
  }
}

bool text_writer::flush() {
  if (ok_ && used_ > 0) ok_ = sink_.write(buffer_.get(), used_);
  flushed_ = std::min(flushed_ + used_, large_file_size);
  used_ = 0;
  // A larger buffer once the output is large, as the reader's blocks.
  if (flushed_ == large_file_size) grow_to_large_block();
  return ok_;
}

void text_writer::expect_large_output() {
  flushed_ = large_file_size;
  grow_to_large_block();
}

void text_writer::grow_to_large_block() {
  if (capacity_ >= large_block_size) return;
  // Without the memory for it, the smaller buffer serves as before.
  if (char* const larger = new (std::nothrow) char[large_block_size]) {
    std::memcpy(larger, buffer_.get(), used_);
    buffer_.reset(larger);
    capacity_ = large_block_size;
  }
}

void text_writer::write_slowly(std::string_view text) {
  if (!ok_ || text.empty()) return;
  if (text.size() > capacity_ - used_) {
    if (!flush()) return;
    // A block at least as large as the buffer goes straight to the sink, saving a copy.
    if (text.size() >= capacity_) {
      ok_ = sink_.write(text.data(), text.size());
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

}  // namespace renumber
