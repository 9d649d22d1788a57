#include "cli/files/open_for_reading.h"

#include <fcntl.h>

#include "cli/files/file_system.h"

namespace cli {

// Windows has no FIFOs in the file system whose open would wait.
int OpenForReading(const std::string& path) { return OpenFile(path, O_RDONLY); }

}  // namespace cli
