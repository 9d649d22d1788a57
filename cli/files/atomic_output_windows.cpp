#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/console/interruption.h"
#include "cli/files/atomic_output.h"

namespace cli {
namespace {

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string FolderOf(const std::string& path) {
    const auto separator = LastSeparator(path);
    if (separator == std::string::npos) return ".";
    return path.substr(0, separator + (separator == 0 ? 1 : 0));
}

std::string NameOf(const std::string& path) {
    const auto separator = LastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string SystemErrorText(DWORD code) {
    char text[256] = {};
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                        nullptr))
        return "error " + std::to_string(code);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

}  // namespace

std::unique_ptr<AtomicOutput> AtomicOutput::Create(const std::string& targetPath, std::string& error) {
    const std::string folder = FolderOf(targetPath);
    const std::string pattern = folder + "/." + NameOf(targetPath) + ".XXXXXX";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (_mktemp_s(buffer.data(), buffer.size()) != 0) break;
        const int descriptor =
            _open(buffer.data(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (descriptor >= 0)
            return std::unique_ptr<AtomicOutput>(new AtomicOutput(targetPath, buffer.data(), descriptor));
        if (errno != EEXIST) break;
    }
    error = "cannot write in " + folder + ": " + std::strerror(errno);
    return nullptr;
}

AtomicOutput::~AtomicOutput() {
    if (descriptor_ >= 0) _close(descriptor_);
    if (!committed_) _unlink(temporaryPath_.c_str());
}

bool AtomicOutput::Commit(bool replaceExisting, std::string& error) {
    // Only a file that replaces another is flushed first, as on POSIX systems.
    const bool replacing = GetFileAttributesA(targetPath_.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (replacing && _commit(descriptor_) != 0) {
        error = "cannot write " + targetPath_ + ": " + std::strerror(errno);
        return false;
    }
    // The flush can take long; an interruption meanwhile leaves the file out, as the program then tells.
    if (!keptThroughInterruption_ && Interrupted()) {
        error = targetPath_ + ": interrupted; not written";
        return false;
    }
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (_close(descriptor) != 0) {
        error = "cannot write " + targetPath_ + ": " + std::strerror(errno);
        return false;
    }
    // Replaces an existing file in one step, as rename does on POSIX systems, or refuses to.
    if (!MoveFileExA(temporaryPath_.c_str(), targetPath_.c_str(),
                     (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)) {
        error = "cannot replace " + targetPath_ + ": " + SystemErrorText(GetLastError());
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace cli
