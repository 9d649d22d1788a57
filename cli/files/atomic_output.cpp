#include "cli/files/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cli/console/interruption.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// umask can only be read by setting it, so it is read once, before any thread starts writing.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symbolic links ends at (which need not exist yet); the path itself when it is no link.
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code code;
        if (!fs::is_symlink(current, code)) return current;
        const fs::path target = fs::read_symlink(current, code);
        if (code) return current;
        current = target.is_absolute() ? target.string() : (fs::path(FolderOf(current)) / target).string();
    }
    return current;
}

// A name for the finished file beside the target, free at the time of asking.
bool LinkUnderFreshName(int descriptor, const std::string& folder, const std::string& name, std::string& linked) {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    for (int attempt = 0; attempt < 100; ++attempt) {
        linked = folder + "/." + name + "." + std::to_string(getpid()) + "." + std::to_string(attempt);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

std::unique_ptr<AtomicOutput> AtomicOutput::Create(const std::string& path, std::string& error) {
    NewFileMode();
    const std::string targetPath = FollowLinks(path);
    const std::string folder = FolderOf(targetPath);
#ifdef O_TMPFILE
    // Linking needs /proc; without it the named temporary file serves.
    if (access("/proc/self/fd", X_OK) == 0) {
        const int anonymous = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (anonymous >= 0) return std::unique_ptr<AtomicOutput>(new AtomicOutput(targetPath, {}, anonymous));
    }
#endif
    std::string pattern = folder + "/." + NameOf(targetPath) + ".XXXXXX";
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
    if (!committed_ && !temporaryPath_.empty()) unlink(temporaryPath_.c_str());
}

bool AtomicOutput::Commit(bool replaceExisting, std::string& error) {
    // A replaced file keeps its permissions; a new one gets what the umask allows. Only a file that replaces
    // another is flushed before it takes the name: a crash then cannot lose the old one, while a batch of new
    // files does not wait for the disk file by file (a crash can cut short only what was being made).
    struct stat existing {};
    const bool replacing = stat(targetPath_.c_str(), &existing) == 0;
    const mode_t mode = replacing ? (existing.st_mode & 07777) : NewFileMode();
    if (fchmod(descriptor_, mode) != 0 || (replacing && fsync(descriptor_) != 0)) {
        error = "cannot write " + targetPath_ + ": " + std::strerror(errno);
        return false;
    }
    if (temporaryPath_.empty() &&
        !LinkUnderFreshName(descriptor_, FolderOf(targetPath_), NameOf(targetPath_), temporaryPath_)) {
        temporaryPath_.clear();
        error = "cannot write in " + FolderOf(targetPath_) + ": " + std::strerror(errno);
        return false;
    }
    // The flush can take long; an interruption meanwhile leaves the file out, as the program then tells.
    if (!keptThroughInterruption_ && Interrupted()) {
        error = targetPath_ + ": interrupted; not written";
        return false;
    }
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (close(descriptor) != 0) {
        error = "cannot write " + targetPath_ + ": " + std::strerror(errno);
        return false;
    }
    // A second name fails when the target has appeared since it was checked; where the file system has no
    // second names, the check before the conversion has to do.
    const bool placed = !replaceExisting && link(temporaryPath_.c_str(), targetPath_.c_str()) == 0;
    if (!placed && !replaceExisting && errno == EEXIST) {
        error = targetPath_ + ": appeared while it was written; kept as it is";
        return false;
    }
    if (placed) {
        unlink(temporaryPath_.c_str());
    } else if (rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
        error = "cannot replace " + targetPath_ + ": " + std::strerror(errno);
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace cli
