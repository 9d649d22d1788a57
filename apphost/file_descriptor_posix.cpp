/*
 * Carries out the descriptor calls through POSIX, turning the modes and origins into the system's
 * flags. Failures come back as a negative number, and Read and Write may move fewer bytes than
 * asked, which the caller must handle.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "apphost/file_descriptor.h"

// With a 32-bit off_t the cast in Seek would cut offsets of 2 GiB and more.
static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");

namespace apphost::file_descriptor {

int Open(const std::string& path, OpenMode mode, std::string& error) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::kRead: flags |= O_RDONLY; break;
        case OpenMode::kReadWrite: flags |= O_RDWR; break;
        case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // The permission bits matter only when O_CREAT makes a new file, and the process's umask still
    // narrows them.
    const int descriptor = ::open(path.c_str(), flags, 0644);
    if (descriptor < 0) error = std::strerror(errno);
    return descriptor;
}

void Close(int descriptor) { ::close(descriptor); }

int64_t Read(int descriptor, void* buffer, int32_t byteCount) {
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, static_cast<size_t>(byteCount));
        // A signal that arrives before anything moved gives -1 with EINTR, so repeating the call
        // loses no data.
        if (got >= 0 || errno != EINTR) return got;
    }
}

int64_t Write(int descriptor, const void* buffer, int32_t byteCount) {
    for (;;) {
        const ssize_t put = ::write(descriptor, buffer, static_cast<size_t>(byteCount));
        if (put >= 0 || errno != EINTR) return put;
    }
}

int64_t Seek(int descriptor, int64_t offset, Whence whence) {
    const int system = whence == kFromCurrent ? SEEK_CUR : whence == kFromEnd ? SEEK_END : SEEK_SET;
    return ::lseek(descriptor, static_cast<off_t>(offset), system);
}

}  // namespace apphost::file_descriptor
