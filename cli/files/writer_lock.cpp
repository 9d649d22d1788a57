#include "cli/files/writer_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace cli {

// flock, not fcntl: an fcntl lock ends when the process closes any descriptor of the file, and the commands
// open files they write a second time to read them.
WriterLockAttempt TryTakeWriterLock(int descriptor, int& failure) {
    for (;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return WriterLockAttempt::kTaken;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return WriterLockAttempt::kHeldElsewhere;
        failure = errno;
        return WriterLockAttempt::kFailed;
    }
}

}  // namespace cli
