// The system's random source on Windows, asked directly: one call of BCryptGenRandom, in
// bcrypt.dll, which every Windows since Vista has.
#include <windows.h>
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>

#include <climits>

#include "system_random.h"

namespace renumber {
namespace detail {

bool fill_from_system_random(void* bytes, std::size_t size) {
  if (size > ULONG_MAX) return false;
  return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, static_cast<PUCHAR>(bytes),
                                        static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

}  // namespace detail
}  // namespace renumber
