// Searches of stored menu text for the few bytes that need work: the start of a header line, an
// LF stored without the CR before it, or one given byte. The pass and the writer skip everything
// else in bulk.
#pragma once

namespace renumber {

// How a search looks at the bytes: one at a time (the reference), or 16 at a time with SSE2.
enum class scan_method { bytewise, sse2 };

// The fastest method of this build: every x86-64 processor has SSE2.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
inline constexpr scan_method fastest_scan_method = scan_method::sse2;
#else
inline constexpr scan_method fastest_scan_method = scan_method::bytewise;
#endif

// Returns true if `method` can be used here.
constexpr bool supports(scan_method method) {
  return method == scan_method::bytewise || method == fastest_scan_method;
}

// Returns the first header start in [begin, end), where `begin` starts a line: a header's first
// byte at the start of a line. Returns `end` if there is none.
const char* find_header_start(const char* begin, const char* end,
                              scan_method method = fastest_scan_method);

// Returns the first LF in [begin, end) that has no CR right before it, where `begin` starts a
// line. Returns `end` if there is none.
const char* find_lone_line_feed(const char* begin, const char* end,
                                scan_method method = fastest_scan_method);

// Returns the first `wanted` byte in [begin, end), or `end` if there is none.
const char* find_byte(const char* begin, const char* end, char wanted,
                      scan_method method = fastest_scan_method);

}  // namespace renumber
