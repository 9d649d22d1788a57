#pragma once
#include <string>

namespace cli {

// A temporary file without a name (in $TMPDIR, else /tmp), open for reading and
// writing, gone when closed: where a pipe is spooled for a reader that seeks,
// and where output for a pipe is made before it is copied there. -1 with a
// one-line reason when none can be made.
int CreateScratchFile(std::string& error);

}  // namespace cli
