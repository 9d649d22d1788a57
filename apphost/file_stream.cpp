#include "apphost/file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "apphost/stream_position.h"

static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");

namespace apphost {

RefPtr<FileStream> FileStream::Open(const std::string& path, Mode mode, std::string& error) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::kRead: flags |= O_RDONLY; break;
        case Mode::kReadWrite: flags |= O_RDWR; break;
        case Mode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    const int descriptor = ::open(path.c_str(), flags, 0644);
    if (descriptor < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return {};
    }
    auto* stream = new (std::nothrow) FileStream(descriptor);
    if (!stream) {
        ::close(descriptor);
        error = "cannot open " + path + ": out of memory";
        return {};
    }
    return RefPtr<FileStream>::Adopt(stream);
}

FileStream::FileStream(int descriptor) : HostObject(kIUnknownBaseId), descriptor_(descriptor) {}

FileStream::~FileStream() { ::close(descriptor_); }

tresult FileStream::Read(void* buffer, int32_t byteCount, int32_t* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    if (byteCount < 0 || (!buffer && byteCount > 0)) return kInvalidArgument;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < byteCount) {
        const ssize_t got = ::read(descriptor_, bytes + done, static_cast<size_t>(byteCount - done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            if (bytesRead) *bytesRead = done;
            return kStreamFailure;
        }
        if (got == 0) break;  // end of file
        done += static_cast<int32_t>(got);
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
        const ssize_t put = ::write(descriptor_, bytes + done, static_cast<size_t>(byteCount - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (bytesWritten) *bytesWritten = done;
            return kStreamFailure;
        }
        done += static_cast<int32_t>(put);
    }
    if (bytesWritten) *bytesWritten = done;
    return kResultOk;
}

tresult FileStream::Seek(int64_t offset, int32_t origin, int64_t* position) {
    int whence = SEEK_SET;
    switch (origin) {
        case kFromStart: whence = SEEK_SET; break;
        case kFromCurrent: whence = SEEK_CUR; break;
        case kFromEnd: whence = SEEK_END; break;
        default: return kInvalidArgument;
    }
    const off_t landed = ::lseek(descriptor_, static_cast<off_t>(offset), whence);
    if (landed < 0) return kInvalidArgument;
    if (position) *position = landed;
    return kResultOk;
}

tresult FileStream::Tell(int64_t* position) {
    if (!position) return kInvalidArgument;
    const off_t current = ::lseek(descriptor_, 0, SEEK_CUR);
    if (current < 0) return kStreamFailure;
    *position = current;
    return kResultOk;
}

}  // namespace apphost
