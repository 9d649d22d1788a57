/*
 * Create opens a temporary file beside the target, the caller fills it through Descriptor, and
 * Commit puts it in place. Any exit before the rename succeeds leaves the cleanup to the
 * destructor.
 */
#include "cli/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace cli {
namespace {

// umask can only be read by setting it, so it is read once, before any thread starts writing.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        // A umask of 022 gives 0644.
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/a.mp3" the substring would be empty, so the root is named explicitly.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::unique_ptr<AtomicOutput> AtomicOutput::Create(const std::string& targetPath, std::string& error) {
    // Called only to cache the mask early; Commit may need it later.
    NewFileMode();
    const std::string folder = FolderOf(targetPath);
    // Staying in the target's folder keeps the rename within one file system, where it can replace
    // the target in one step.
    std::string pattern = folder + "/." + NameOf(targetPath) + ".XXXXXX";
    // mkostemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int descriptor = mkostemp(buffer.data(), O_CLOEXEC);
    if (descriptor < 0) {
        error = "cannot write in " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<AtomicOutput>(new AtomicOutput(targetPath, buffer.data(), descriptor));
}

AtomicOutput::~AtomicOutput() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!committed_) unlink(temporaryPath_.c_str());
}

bool AtomicOutput::Commit(std::string& error) {
    // A replaced file keeps its permissions; a new one gets what the umask allows.
    struct stat existing {};
    const mode_t mode = stat(targetPath_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : NewFileMode();
    // mkostemp creates the file with mode 0600, hence the fchmod. Syncing before the rename keeps
    // a crash from leaving the target's name on incomplete data.
    if (fchmod(descriptor_, mode) != 0 || fsync(descriptor_) != 0) {
        error = "cannot write " + targetPath_ + ": " + std::strerror(errno);
        return false;
    }
    const int descriptor = descriptor_;
    // Cleared before the result is checked, so the destructor can't close a number that may since
    // have been reused.
    descriptor_ = -1;
    if (close(descriptor) != 0) {
        error = "cannot write " + targetPath_ + ": " + std::strerror(errno);
        return false;
    }
    if (rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
        error = "cannot replace " + targetPath_ + ": " + std::strerror(errno);
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace cli
