/*
 * Takes a file's identity from the system's status record, by open descriptor or by path. Both
 * ways share one conversion, so their results can be compared field by field.
 */
#include "cli/files/file_identity.h"

#include <sys/stat.h>

namespace cli {
namespace {

FileIdentity FromStatus(const struct stat& status) {
    FileIdentity identity;
    identity.device = uint64_t(status.st_dev);
    identity.fileNumber = uint64_t(status.st_ino);
    identity.byteCount = int64_t(status.st_size);
    // Widened before the multiplication; 2 s and 5 ns give 2,000,000,005.
    identity.modifiedNanoseconds = int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return identity;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return std::nullopt;
    return FromStatus(status);
}

std::optional<FileIdentity> IdentityAt(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return FromStatus(status);
}

}  // namespace cli
