#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/files/scratch_file.h"

namespace cli {

int CreateScratchFile(std::string& error) {
    // tmpfile's file is removed when closed; the descriptor is a copy that outlives the stream.
    FILE* file = std::tmpfile();
    const int descriptor = file ? _dup(_fileno(file)) : -1;
    if (file) std::fclose(file);
    if (descriptor < 0) error = "cannot make a temporary file: " + std::string(std::strerror(errno));
    return descriptor;
}

}  // namespace cli
