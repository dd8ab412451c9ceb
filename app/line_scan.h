// Searches of stored menu text for the few bytes that need work: the start of a header line, an
// LF stored without the CR before it, or one given byte. The pass and the writer skip everything
// else in bulk.
#pragma once

namespace renumber {

// Returns the first header start in [begin, end), where `begin` starts a line: a header's first
// byte at the start of a line. Returns `end` if there is none.
const char* find_header_start(const char* begin, const char* end);

// Returns the first LF in [begin, end) that has no CR right before it, where `begin` starts a
// line. Returns `end` if there is none.
const char* find_lone_line_feed(const char* begin, const char* end);

// Returns the first `wanted` byte in [begin, end), or `end` if there is none.
const char* find_byte(const char* begin, const char* end, char wanted);

}  // namespace renumber
