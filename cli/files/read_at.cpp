/*
 * Reads an exact range of bytes with pread, leaving the descriptor's position alone; short reads
 * continue, interrupted ones repeat, and an early end gives false.
 */
#include "cli/files/read_at.h"

#include <unistd.h>

#include <cerrno>

namespace cli {

bool ReadAt(int descriptor, int64_t offset, void* bytes, size_t byteCount) {
    auto* cursor = static_cast<unsigned char*>(bytes);
    size_t got = 0;
    while (got < byteCount) {
        const ssize_t read = pread(descriptor, cursor + got, byteCount - got, off_t(offset + int64_t(got)));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return false;
        got += size_t(read);
    }
    return true;
}

}  // namespace cli
