#include "cli/files/reserved_space.h"

namespace cli {

// The writes allocate as they go.
void ReserveFileSpace(int, int64_t) {}
void ReleaseUnusedSpace(int) {}

}  // namespace cli
