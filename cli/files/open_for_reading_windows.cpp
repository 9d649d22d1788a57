#include "cli/files/open_for_reading.h"

#include <fcntl.h>

namespace cli {

// Windows has no FIFOs in the file system whose open would wait.
int OpenForReading(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

}  // namespace cli
