#pragma once
#include <cstddef>
#include <cstdint>

namespace cli {

// Fills `bytes` from the system's cryptographic random source; false when it gives none.
bool FillRandom(uint8_t* bytes, size_t byteCount);

}  // namespace cli
