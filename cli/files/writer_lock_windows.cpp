#include <io.h>
#include <windows.h>

#include <cerrno>

#include "cli/files/writer_lock.h"

namespace cli {

// Windows locks are mandatory for the bytes they cover: one byte far beyond any file's end is locked, so
// readers of the file are never refused.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;

WriterLockAttempt TryTakeWriterLock(int descriptor, int& failure) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE) {
        failure = EBADF;
        return WriterLockAttempt::kFailed;
    }
    OVERLAPPED where{};
    where.Offset = kLockOffsetLow;
    where.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
        return WriterLockAttempt::kTaken;
    if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING)
        return WriterLockAttempt::kHeldElsewhere;
    failure = EIO;
    return WriterLockAttempt::kFailed;
}

}  // namespace cli
