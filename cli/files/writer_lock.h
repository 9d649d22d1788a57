#pragma once

namespace cli {

// The advisory lock that mp3host's writers hold on a file from reading it to replacing it, so that two of
// them never work from the same old bytes; programs that take no lock are not held back.
enum class WriterLockAttempt { kTaken, kHeldElsewhere, kFailed };

// Takes the lock on the file open at `descriptor` without waiting; it lasts until the descriptor is closed.
// `failure` is the errno of kFailed.
WriterLockAttempt TryTakeWriterLock(int descriptor, int& failure);

}  // namespace cli
