#pragma once
#include <cstdint>

namespace cli {

// Disk blocks taken for a file's coming bytes at once, so that the system does not allocate them write by
// write (on ext4 a third of the kernel's time writing a long import). Hints only: where the file system cannot
// reserve, the writes go as before.

// Reserves room for the first `byteCount` bytes; the file's length does not change.
void ReserveFileSpace(int descriptor, int64_t byteCount);
// Gives back what is reserved beyond the file's end.
void ReleaseUnusedSpace(int descriptor);

}  // namespace cli
