/*
 * Implements the file stream directly on the Windows C runtime. Open converts the path, opens the
 * descriptor and hands it to a counted object, whose destructor closes it. Read and Write repeat
 * runtime calls until the whole request is moved, the file ends or a call fails; they advance the
 * same position that Seek sets and Tell reports.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "apphost/file_stream.h"
#include "apphost/stream_position.h"

// The C runtime's descriptors in binary mode, with 64-bit offsets through _lseeki64.
namespace apphost {
namespace {

// Paths are UTF-8; the system takes them as UTF-16.
bool WidePath(const std::string& path, std::wstring& wide) {
    // An empty name is refused here because the conversion below rejects a length of 0, and Open
    // then reports it like a malformed one.
    if (path.empty()) return false;
    // Asks for the number of UTF-16 units first, so that the buffer fits exactly; a four-byte
    // emoji needs two units. Malformed bytes give 0 and end the attempt.
    const int unitCount = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                              static_cast<int>(path.size()), nullptr, 0);
    if (unitCount <= 0) return false;
    wide.assign(static_cast<size_t>(unitCount), L'\0');
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                               wide.data(), unitCount) == unitCount;
}

}  // namespace

RefPtr<FileStream> FileStream::Open(const std::string& path, Mode mode, std::string& error) {
    // Binary mode keeps the bytes and offsets true to the file, and the second flag stops child
    // processes from inheriting the descriptor.
    int flags = _O_BINARY | _O_NOINHERIT;
    switch (mode) {
        case Mode::kRead: flags |= _O_RDONLY; break;
        case Mode::kReadWrite: flags |= _O_RDWR; break;
        case Mode::kCreate: flags |= _O_RDWR | _O_CREAT | _O_TRUNC; break;
    }
    std::wstring widePath;
    if (!WidePath(path, widePath)) {
        error = "cannot open " + path + ": the name is not valid UTF-8";
        return {};
    }
    // The permission argument is used only when the call creates the file.
    const int descriptor = _wopen(widePath.c_str(), flags, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return {};
    }
    auto* stream = new (std::nothrow) FileStream(descriptor);
    if (!stream) {
        // Until the stream object exists, nothing else would close the descriptor.
        _close(descriptor);
        error = "cannot open " + path + ": out of memory";
        return {};
    }
    // The object is born with one reference, which passes to the returned pointer.
    return RefPtr<FileStream>::Adopt(stream);
}

FileStream::FileStream(int descriptor) : HostObject(kIUnknownBaseId), descriptor_(descriptor) {}

FileStream::~FileStream() { _close(descriptor_); }

tresult FileStream::Read(void* buffer, int32_t byteCount, int32_t* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    // The count must not be negative, since the cast to unsigned further down would turn -1 into
    // 4294967295.
    if (byteCount < 0 || (!buffer && byteCount > 0)) return kInvalidArgument;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < byteCount) {
        const int got = _read(descriptor_, bytes + done, static_cast<unsigned>(byteCount - done));
        if (got < 0) {
            // The count covers what earlier rounds moved, so the caller knows how much of its
            // buffer is filled despite the failure.
            if (bytesRead) *bytesRead = done;
            return kStreamFailure;
        }
        if (got == 0) break;  // end of file
        done += got;
    }
    if (bytesRead) *bytesRead = done;
    return kResultOk;
}

tresult FileStream::Write(const void* buffer, int32_t byteCount, int32_t* bytesWritten) {
    if (bytesWritten) *bytesWritten = 0;
    if (byteCount < 0 || (!buffer && byteCount > 0)) return kInvalidArgument;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int32_t done = 0;
    while (done < byteCount) {
        const int put = _write(descriptor_, bytes + done, static_cast<unsigned>(byteCount - done));
        // No progress ends the loop as well as an error does; `done` would otherwise stand still.
        if (put <= 0) {
            if (bytesWritten) *bytesWritten = done;
            return kStreamFailure;
        }
        done += put;
    }
    if (bytesWritten) *bytesWritten = done;
    return kResultOk;
}

tresult FileStream::Seek(int64_t offset, int32_t origin, int64_t* position) {
    // The origins are mapped by name, so this does not depend on the stream's constants matching
    // the runtime's numbers.
    int whence = SEEK_SET;
    switch (origin) {
        case kFromStart: whence = SEEK_SET; break;
        case kFromCurrent: whence = SEEK_CUR; break;
        case kFromEnd: whence = SEEK_END; break;
        default: return kInvalidArgument;
    }
    const int64_t landed = _lseeki64(descriptor_, offset, whence);
    // A rejected move, such as one to before the start of the file, counts as a bad argument and
    // leaves `position` unwritten.
    if (landed < 0) return kInvalidArgument;
    if (position) *position = landed;
    return kResultOk;
}

tresult FileStream::Tell(int64_t* position) {
    if (!position) return kInvalidArgument;
    // A move by 0 reads the position without changing it.
    const int64_t current = _lseeki64(descriptor_, 0, SEEK_CUR);
    if (current < 0) return kStreamFailure;
    *position = current;
    return kResultOk;
}

}  // namespace apphost
