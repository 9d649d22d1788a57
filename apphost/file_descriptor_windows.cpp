#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "apphost/file_descriptor.h"

// The C runtime's descriptors in binary mode, with 64-bit offsets through _lseeki64.
namespace apphost::file_descriptor {
namespace {

// Paths are UTF-8; the system takes them as UTF-16.
bool WidePath(const std::string& path, std::wstring& wide) {
    if (path.empty()) return false;
    const int unitCount =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (unitCount <= 0) return false;
    wide.assign(static_cast<size_t>(unitCount), L'\0');
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(),
                               unitCount) == unitCount;
}

}  // namespace

int Open(const std::string& path, OpenMode mode, std::string& error) {
    // Without binary mode the runtime would translate line ends and take a Ctrl-Z byte as the end
    // of the file, so byte counts and offsets would no longer match.
    int flags = _O_BINARY | _O_NOINHERIT;
    switch (mode) {
        case OpenMode::kRead: flags |= _O_RDONLY; break;
        case OpenMode::kReadWrite: flags |= _O_RDWR; break;
        case OpenMode::kCreate: flags |= _O_RDWR | _O_CREAT | _O_TRUNC; break;
    }
    std::wstring widePath;
    if (!WidePath(path, widePath)) {
        error = "the name is not valid UTF-8";
        return -1;
    }
    const int descriptor = _wopen(widePath.c_str(), flags, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) error = std::strerror(errno);
    return descriptor;
}

void Close(int descriptor) { _close(descriptor); }

int64_t Read(int descriptor, void* buffer, int32_t byteCount) {
    // The int result widens with its sign, so -1 still reads as a failure.
    return _read(descriptor, buffer, static_cast<unsigned>(byteCount));
}

int64_t Write(int descriptor, const void* buffer, int32_t byteCount) {
    return _write(descriptor, buffer, static_cast<unsigned>(byteCount));
}

int64_t Seek(int descriptor, int64_t offset, Whence whence) {
    const int system = whence == kFromCurrent ? SEEK_CUR : whence == kFromEnd ? SEEK_END : SEEK_SET;
    return _lseeki64(descriptor, offset, system);
}

}  // namespace apphost::file_descriptor
