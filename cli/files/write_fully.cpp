#include "cli/files/write_fully.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/console/interruption.h"

namespace cli {

size_t WriteFully(int descriptor, const void* bytes, size_t byteCount, int& failure) {
    size_t done = 0;
    while (done < byteCount) {
        const ssize_t put = write(descriptor, static_cast<const char*>(bytes) + done, byteCount - done);
        // A signal that asks the program to stop ends a write that waits (a pipe nobody reads).
        if (put < 0 && errno == EINTR && !Interrupted()) continue;
        if (put <= 0) {
            // A write that returns 0 sets no errno, and repeating it could loop for ever.
            failure = put < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(put);
    }
    return done;
}

bool CopyWhole(int from, int to, const std::string& toName, std::string& error) {
    if (lseek(from, 0, SEEK_SET) < 0) {
        error = "cannot read back the temporary file: " + std::string(std::strerror(errno));
        return false;
    }
    // As large as the blocks the sound files are written in, so that a redirected output is written as they are.
    std::vector<char> buffer(1 << 18);
    while (!Interrupted()) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "cannot read back the temporary file: " + std::string(std::strerror(errno));
            return false;
        }
        if (got == 0) return true;
        int failure = 0;
        if (WriteFully(to, buffer.data(), size_t(got), failure) < size_t(got)) {
            error = "cannot write " + toName + ": " + std::strerror(failure);
            return false;
        }
    }
    error = "interrupted";
    return false;
}

}  // namespace cli
