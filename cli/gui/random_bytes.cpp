/*
 * Calls getrandom until the buffer is full, because one call may deliver fewer bytes than asked or
 * be interrupted by a signal.
 */
#include "cli/gui/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace cli {

bool FillRandom(uint8_t* bytes, size_t byteCount) {
    size_t filled = 0;
    while (filled < byteCount) {
        const ssize_t got = getrandom(bytes + filled, byteCount - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        filled += size_t(got);
    }
    return true;
}

}  // namespace cli
