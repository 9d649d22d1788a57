#include "cli/files/open_for_reading.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/console/interruption.h"

namespace cli {
namespace {

constexpr int kPollRoundMilliseconds = 100;  // how soon a signal that came between two checks is noticed

// A FIFO opened without waiting shows no event until a writer has written or has come and gone.
bool AwaitWriter(int descriptor) {
    for (;;) {
        if (Interrupted()) {
            errno = EINTR;
            return false;
        }
        pollfd waiting{descriptor, POLLIN, 0};
        const int ready = poll(&waiting, 1, kPollRoundMilliseconds);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

}  // namespace

int OpenForReading(const std::string& path) {
    if (Interrupted()) {
        errno = EINTR;
        return -1;
    }
    // Without O_NONBLOCK the open of a FIFO blocks in the kernel, where a signal that came just before it
    // is never seen.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return -1;
    struct stat status {};
    const bool fifo = fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode);
    const int flags = fcntl(descriptor, F_GETFL);
    if ((fifo && !AwaitWriter(descriptor)) || flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int failure = errno;
        close(descriptor);
        errno = failure;
        return -1;
    }
    return descriptor;
}

}  // namespace cli
