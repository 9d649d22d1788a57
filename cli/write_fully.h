#pragma once
#include <cstddef>

namespace cli {

// Writes all `byteCount` bytes at the descriptor's position, retrying interrupted and partial writes. The bytes
// written; when fewer, `failure` holds the system's error number (ENOSPC for a write that took nothing).
size_t WriteFully(int descriptor, const void* bytes, size_t byteCount, int& failure);

}  // namespace cli
