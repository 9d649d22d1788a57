#pragma once
#include <cstddef>

#include "cli/convert/batch.h"

namespace cli {

// Decoder threads for the file that starts as job `index` of `jobCount`, the cores shared as for the encoder:
// the share, and at the end of a batch the cores the files still running leave; `requested` (> 0) as it is.
// Unlike the encoder's, whatever the file's length, as the decoded samples do not depend on the number.
// 1 means the file's own thread decodes, with no worker.
unsigned DecoderThreadsAt(const CoreShare& share, unsigned requested, size_t index, size_t jobCount);

}  // namespace cli
