#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// A temporary file without a name (in $TMPDIR, else /tmp), open for reading and
// writing, gone when closed: where a pipe is spooled for a reader that seeks,
// and where output for a pipe is made before it is copied there. -1 with a
// one-line reason when none can be made.
int CreateScratchFile(std::string& error);

// What the folder of scratch files can take before it is nearly full: its free space less a
// margin kept for the outputs and everything else on that disk; none when unknown.
struct ScratchRoom {
    uint64_t byteCount = 0;
    uint64_t marginByteCount = 0;
};
std::optional<ScratchRoom> MeasureScratchRoom(int scratchDescriptor);

}  // namespace cli
