#pragma once
#include <cstddef>
#include <string>

namespace cli {

// Writes all `byteCount` bytes at the descriptor's position, retrying interrupted and partial writes. The bytes
// written; when fewer, `failure` holds the system's error number (ENOSPC for a write that took nothing).
size_t WriteFully(int descriptor, const void* bytes, size_t byteCount, int& failure);

// Copies everything from the start of `from` to `to` (a pipe or terminal); stops with a reason on a failed read or
// write, or an interruption.
bool CopyWhole(int from, int to, const std::string& toName, std::string& error);

}  // namespace cli
