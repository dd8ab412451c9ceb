// The system's own random source, which the family table's keys are drawn from (the calls are in
// posix.cpp and windows.cpp).
#pragma once

#include <cstddef>

namespace renumber {

// Fills the `size` bytes at `bytes` from the system's random source (getrandom on Linux,
// BCryptGenRandom on Windows); returns false, the bytes then undefined, if it cannot.
bool fill_from_system_random(void* bytes, std::size_t size);

}  // namespace renumber
