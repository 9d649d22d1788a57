#pragma once
#include <cstddef>
#include <cstdint>

namespace cli {

// `byteCount` bytes at `offset` of the file open at `descriptor`, its position left where it was (libsndfile
// reads on from there); false for a shorter file, a read error, or a pipe.
bool ReadAt(int descriptor, int64_t offset, void* bytes, size_t byteCount);

}  // namespace cli
