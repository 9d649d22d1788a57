/*
 * Finds a place for temporary data on a POSIX system and how much of it fits there.
 * CreateScratchFile gives a descriptor the caller owns, in the folder TemporaryFolder picks;
 * MeasureScratchRoom asks the file system behind such a descriptor, so the figure is for the disk
 * really written to.
 */
#include "cli/files/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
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

std::optional<ScratchRoom> MeasureScratchRoom(int scratchDescriptor) {
    struct statvfs disk {};
    if (fstatvfs(scratchDescriptor, &disk) != 0) return std::nullopt;
    const uint64_t available = uint64_t(disk.f_bavail) * disk.f_frsize;
    ScratchRoom room;
    // A twentieth of the disk, at most 1 GiB: a 10 GiB disk keeps 512 MiB, a 100 GiB one 1 GiB.
    room.marginByteCount = std::min<uint64_t>(uint64_t(1) << 30, uint64_t(disk.f_blocks) * disk.f_frsize / 20);
    // Below the margin the room is 0, as the unsigned difference would wrap to a huge number.
    room.byteCount = available > room.marginByteCount ? available - room.marginByteCount : 0;
    return room;
}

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
