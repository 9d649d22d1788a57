#include "cli/gui/random_bytes.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace cli {

bool FillRandom(uint8_t* bytes, size_t byteCount) {
    return BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, ULONG(byteCount), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

}  // namespace cli
