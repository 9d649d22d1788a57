/*
 * Loops over write until all bytes are taken or an error other than an interruption stops it.
 */
#include "cli/write_fully.h"

#include <unistd.h>

#include <cerrno>

namespace cli {

size_t WriteFully(int descriptor, const void* bytes, size_t byteCount, int& failure) {
    size_t done = 0;
    while (done < byteCount) {
        const ssize_t put = write(descriptor, static_cast<const char*>(bytes) + done, byteCount - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write that takes nothing sets no errno, and retrying it could loop forever.
            failure = put < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(put);
    }
    return done;
}

}  // namespace cli
