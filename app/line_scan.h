// Finds, in stored menu text, the next line that the pass cannot copy as it is stored.
#pragma once

namespace renumber {

// How the scan looks at the bytes: one at a time, or 16 or 32 at a time with vector instructions.
enum class scan_method { bytewise, sse2, avx2 };

// Returns the fastest method that this processor supports.
scan_method fastest_scan_method();

// Returns true if this processor can scan with `method`.
bool supports(scan_method method);

// Returns the first byte in [begin, end) that needs work, where `begin` starts a line: the "[" that
// starts a header line, or an LF stored without a CR before it. Returns `end` if there is none.
// `method` must be supported; every method gives the same result.
const char* find_line_needing_work(const char* begin, const char* end, scan_method method);

// The same, with the fastest method.
const char* find_line_needing_work(const char* begin, const char* end);

}  // namespace renumber
