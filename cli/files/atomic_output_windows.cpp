/*
 * Writes a new file under a hidden temporary name in the target's own folder and renames it into
 * place once it is complete. Create picks the name and opens the file, the caller writes through
 * the descriptor, and Commit flushes where needed, checks for an interruption, closes and moves,
 * in that order. A step that fails returns before committed_ is set, so the destructor then
 * deletes the temporary file.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "cli/console/interruption.h"
#include "cli/files/atomic_output.h"
#include "cli/files/system_path_windows.h"

namespace cli {
namespace {

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// A separator at index 0 is kept, as it is the root itself: "/a.mp3" gives "/", "out/a.mp3" gives
// "out" and a bare "a.mp3" gives ".".
std::string FolderOf(const std::string& path) {
    const auto separator = LastSeparator(path);
    if (separator == std::string::npos) return ".";
    return path.substr(0, separator + (separator == 0 ? 1 : 0));
}

std::string NameOf(const std::string& path) {
    const auto separator = LastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Six letters and digits, as mkstemp's pattern takes.
std::string RandomSuffix(std::mt19937& random) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    // The - 1 leaves out the closing null, so the index runs from 0 to 35.
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

}  // namespace

std::unique_ptr<AtomicOutput> AtomicOutput::Create(const std::string& targetPath, std::string& error) {
    const std::string folder = FolderOf(targetPath);
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporaryPath = folder + "/." + NameOf(targetPath) + "." + RandomSuffix(random);
        const std::wstring systemPath = SystemPath(temporaryPath);
        if (systemPath.empty()) {
            // No system call has failed here, so errno is set by hand for the message after the
            // loop.
            errno = EINVAL;
            break;
        }
        // _O_EXCL makes the open fail on a name already taken instead of reusing that file. Only
        // this failure, EEXIST, leads to another suffix.
        const int descriptor =
            _wopen(systemPath.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (descriptor >= 0)
            return std::unique_ptr<AtomicOutput>(new AtomicOutput(targetPath, temporaryPath, descriptor));
        if (errno != EEXIST) break;
    }
    error = "cannot write in " + folder + ": " + std::strerror(errno);
    return nullptr;
}

AtomicOutput::~AtomicOutput() {
    // Closed before the deletion: Windows does not delete a file that the C runtime still holds
    // open.
    if (descriptor_ >= 0) _close(descriptor_);
    if (!committed_) DeleteFileW(SystemPath(temporaryPath_).c_str());
}

bool AtomicOutput::Commit(bool replaceExisting, std::string& error) {
    // Only a file that replaces another is flushed first, as on POSIX systems.
    const bool replacing = GetFileAttributesW(SystemPath(targetPath_).c_str()) != INVALID_FILE_ATTRIBUTES;
    if (replacing && _commit(descriptor_) != 0) {
        error = "cannot write " + targetPath_ + ": " + std::strerror(errno);
        return false;
    }
    // The flush can take long; an interruption meanwhile leaves the file out, as the program then tells.
    if (!keptThroughInterruption_ && Interrupted()) {
        error = targetPath_ + ": interrupted; not written";
        return false;
    }
    // The member is cleared first, so that the destructor does not close the same number again,
    // even when _close fails. The move below needs the file closed.
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (_close(descriptor) != 0) {
        error = "cannot write " + targetPath_ + ": " + std::strerror(errno);
        return false;
    }
    // Replaces an existing file in one step, as rename does on POSIX systems, or refuses to.
    if (!MoveFileExW(SystemPath(temporaryPath_).c_str(), SystemPath(targetPath_).c_str(),
                     (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)) {
        error = "cannot replace " + targetPath_ + ": " + SystemErrorText(GetLastError());
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace cli
