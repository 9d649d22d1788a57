#include "cli/files/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cli {
namespace {

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

}  // namespace

int CreateScratchFile(std::string& error) {
    const std::string folder = TemporaryFolder();
#ifdef O_TMPFILE
    const int anonymous = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (anonymous >= 0) return anonymous;
#endif
    // Without O_TMPFILE: a named file, unlinked at once.
    std::string pattern = folder + "/mp3host.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) {
        error = "cannot make a temporary file in " + folder + ": " + std::strerror(errno);
        return -1;
    }
    unlink(name.data());
    return descriptor;
}

}  // namespace cli
