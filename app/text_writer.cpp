// The buffer behind text_writer, and the line-end conversion of the stored lines it writes: a
// CR LF is kept as it is, which the outputs' line end, CR LF, allows.
#include "text_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "line_scan.h"
#include "stored_text.h"
#include "vector_bytes.h"

namespace renumber {
namespace {

using stored_text::carriage_return;
using stored_text::line_feed;

// Room the bulk copy wants beyond twice its input: a vector store may run past its last byte.
constexpr std::size_t copy_slack = 16;

// Copies the stored lines [p, end) to `out`, each lone LF stored as CR LF. `p` starts a line.
// Returns the end of what was written; `out` must have room for 2 * (end - p) + copy_slack bytes.
// In a file whose line ends are CR LF this is a copy with one test a block; where a block holds
// lone LFs, a CR goes in before each and the rest of the block is stored again, one byte on:
// 0.83 of the time of a search and a copy for each line, 200 MB with LF line ends alone.
char* copy_stored_lines(const char* p, const char* end, char* out) {
  const char* const start = p;
#ifdef RENUMBER_HAVE_SSE2
  if (end - p >= 33) {
    if (*p == line_feed) *out++ = carriage_return;  // the first byte has no byte before it
    *out++ = *p++;
    using namespace vector_bytes;
    const __m128i lf = all(line_feed);
    const __m128i cr = all(carriage_return);
    // Each round may read 15 bytes past its block, when it stores the block's rest again.
    for (; end - p >= 32; p += 16) {
      // Most rounds find no lone LF in two blocks, and store both at once.
      const __m128i first = load(p);
      const __m128i second = load(p + 16);
      const __m128i first_lone =
          _mm_andnot_si128(_mm_cmpeq_epi8(load(p - 1), cr), _mm_cmpeq_epi8(first, lf));
      const __m128i second_lone =
          _mm_andnot_si128(_mm_cmpeq_epi8(load(p + 15), cr), _mm_cmpeq_epi8(second, lf));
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
    if (lf == start || lf[-1] != carriage_return) *out++ = carriage_return;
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

}  // namespace

text_writer::text_writer(byte_sink& sink, std::size_t buffer_size)
    : sink_(sink),
      capacity_(buffer_size > 0 ? buffer_size : 1),
      buffer_(new char[capacity_]) {}  // not std::make_unique, which fills it with zeros

void text_writer::write_stored(std::string_view lines) {
  const char* p = lines.data();
  const char* const end = p + lines.size();
  constexpr std::size_t least_input = 64;
  if (capacity_ >= 2 * least_input + copy_slack) {
    // Straight into the buffer, in pieces that fit, each ending at a line end, so that the next
    // starts a line.
    while (ok_ && p < end) {
      std::size_t room = capacity_ - used_;
      if (room < 2 * least_input + copy_slack) {
        if (!flush()) return;
        room = capacity_;
      }
      const char* piece_end = end;
      if (static_cast<std::size_t>(end - p) > (room - copy_slack) / 2) {
        const char* const limit = p + (room - copy_slack) / 2;
        piece_end = limit;
        while (piece_end > p && piece_end[-1] != line_feed) --piece_end;
        if (piece_end == p) break;  // a line longer than the room: written below, line by line
      }
      char* const out = buffer_.get() + used_;
      used_ += static_cast<std::size_t>(copy_stored_lines(p, piece_end, out) - out);
      p = piece_end;
    }
  }
  // Each search starts a line: the lines start one, and so does the byte after an LF.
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
  flushed_ = std::min(flushed_ + used_, large_output_size);
  used_ = 0;
  // A larger buffer once the output is large, as the reader's blocks (text_reader.cpp). Without
  // the memory for it, the smaller buffer serves as before.
  if (flushed_ == large_output_size && capacity_ < large_buffer_size) {
    if (char* const larger = new (std::nothrow) char[large_buffer_size]) {
      buffer_.reset(larger);
      capacity_ = large_buffer_size;
    }
  }
  return ok_;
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
