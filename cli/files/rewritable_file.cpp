/*
 * Rewrites the first and last bytes of a file while keeping the bytes between them. Open loops
 * until it holds the writer lock on the very file the name leads to, and records that file's
 * status, identity and size. ReadAt then serves the caller's reads, and Replace compares the
 * identities once more before it writes. A head of unchanged length is written into the file
 * itself; any other length sends the kept bytes through ReadAt into a new file that takes the name
 * at Commit. Reads and writes move the descriptor's one position, so each seeks first.
 */
#include "cli/files/rewritable_file.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <sys/utime.h>

#include "cli/files/system_path_windows.h"
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "cli/console/interruption.h"
#include "cli/console/standard_streams.h"
#include "cli/files/atomic_output.h"
#include "cli/files/file_system.h"
#include "cli/files/writer_lock.h"
#include "cli/files/write_fully.h"

namespace cli {
namespace {

bool SeekTo(int descriptor, int64_t offset) { return lseek(descriptor, off_t(offset), SEEK_SET) == off_t(offset); }

// The position is set before the write because ReadAt and earlier writes leave it elsewhere. A
// short write counts as failure, with the reason in `failure`; an empty `bytes` only seeks and
// succeeds.
bool WriteAt(int descriptor, int64_t offset, const std::string& bytes, int& failure) {
    if (!SeekTo(descriptor, offset)) {
        failure = errno;
        return false;
    }
    return WriteFully(descriptor, bytes.data(), bytes.size(), failure) == bytes.size();
}

// The old file's access and modification times on the descriptor's file.
bool KeepTimes(int descriptor, const struct stat& status) {
#ifdef _WIN32
    struct _utimbuf times {};
    // These fields hold whole seconds, so fractions of a second are dropped here, while the other
    // branch keeps nanoseconds.
    times.actime = status.st_atime;
    times.modtime = status.st_mtime;
    return _futime(descriptor, &times) == 0;
#else
    // futimens takes the access time first and the modification time second.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    return futimens(descriptor, times) == 0;
#endif
}

// A new file belongs to whoever writes it; the old owner and group are given back, or the write is refused.
bool KeepOwner(int descriptor, const struct stat& status) {
#ifdef _WIN32
    (void)descriptor;
    (void)status;
    return true;
#else
    struct stat made {};
    if (fstat(descriptor, &made) != 0) return false;
    // The call is skipped when the owner already matches, the usual case for a user rewriting
    // their own file, since giving a file to another owner generally takes privileges.
    if (made.st_uid == status.st_uid && made.st_gid == status.st_gid) return true;
    return fchown(descriptor, status.st_uid, status.st_gid) == 0;
#endif
}

// File systems without advisory locks (some network and FUSE mounts) still get the identity check.
bool LocksUnsupported(int failure) {
    // For these errors Open goes on without a lock, and StillAsRead alone notices other writers;
    // any other lock error makes Open fail.
    return failure == ENOLCK || failure == EOPNOTSUPP || failure == ENOSYS || failure == EINVAL;
}

// The pause between two attempts at the lock, and so roughly how long an interruption can go
// unnoticed while waiting.
constexpr auto kLockPollInterval = std::chrono::milliseconds(50);

}  // namespace

// `status` must be the one read under the lock: byteCount_ comes from it, and the old tail's place
// is counted back from byteCount_.
RewritableFile::RewritableFile(std::string path, int descriptor, const struct stat& status,
                               const FileIdentity& identity)
    : path_(std::move(path)),
      descriptor_(descriptor),
      status_(status),
      identity_(identity),
      byteCount_(int64_t(status.st_size)) {}

std::unique_ptr<RewritableFile> RewritableFile::Open(const std::string& path, std::string& error) {
#ifdef _WIN32
    // Read-only is the file's own attribute there, refused whoever runs the program (under Wine, root too).
    if (_waccess(SystemPath(path).c_str(), 2) != 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
#endif
    bool told = false;
    // Each turn opens the name afresh. A lock belongs to the opened file, not to its name, so one
    // won on a file that has since been replaced protects nothing and is dropped with its
    // descriptor.
    for (;;) {
        const int descriptor = OpenFile(path, O_RDWR);
        if (descriptor < 0) {
            error = path + ": " + std::strerror(errno);
            return nullptr;
        }
        struct stat status {};
        if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            error = path + ": " + (S_ISREG(status.st_mode) ? std::strerror(errno) : "not a regular file");
            close(descriptor);
            return nullptr;
        }
        int failure = 0;
        WriterLockAttempt attempt;
        // The lock is tried without blocking, so that the loop can look for an interruption
        // between attempts. `told` lives outside both loops, which keeps the waiting message to
        // one even when the file is reopened.
        while ((attempt = TryTakeWriterLock(descriptor, failure)) == WriterLockAttempt::kHeldElsewhere) {
            if (!told && isatty(STDERR_FILENO) == 1)
                PrintText(stderr, "mp3host: waiting for another mp3host to finish with %s\n", path.c_str());
            told = true;
            if (Interrupted()) {
                error = path + ": interrupted while waiting for another mp3host to finish with it; left as it is";
                close(descriptor);
                return nullptr;
            }
            std::this_thread::sleep_for(kLockPollInterval);
        }
        if (attempt == WriterLockAttempt::kFailed && !LocksUnsupported(failure)) {
            error = "cannot lock " + path + " for writing: " + std::strerror(failure);
            close(descriptor);
            return nullptr;
        }
        // The writer that held the lock may have put a new file in its place: that one is the file now.
        const auto opened = IdentityOf(descriptor);
        const auto named = IdentityAt(path);
        // The status is read again because the earlier one predates the wait: a writer that
        // appended a 128-byte tail in place leaves the same file, but 128 bytes longer. When both
        // identities exist and differ, the loop starts over with the new file.
        if (opened && named && opened->SameFile(*named) && fstat(descriptor, &status) == 0)
            return std::unique_ptr<RewritableFile>(new RewritableFile(path, descriptor, status, *opened));
        const int lost = errno;
        close(descriptor);
        if (!opened || !named) {
            error = path + ": " + std::strerror(lost != 0 ? lost : ENOENT);
            return nullptr;
        }
    }
}

RewritableFile::~RewritableFile() {
    // Closing the descriptor also releases the writer lock.
    if (descriptor_ >= 0) close(descriptor_);
}

bool RewritableFile::ReadAt(int64_t offset, size_t byteCount, std::string& bytes, std::string& error) const {
    // The string is the read buffer at full size first and is cut to what arrived, so callers must
    // look at its size: an offset at or past the end succeeds with an empty string.
    bytes.assign(byteCount, '\0');
    size_t got = 0;
    if (!SeekTo(descriptor_, offset)) {
        error = "cannot read " + path_ + ": " + std::strerror(errno);
        return false;
    }
    while (got < byteCount) {
        const auto read = ::read(descriptor_, bytes.data() + got, byteCount - got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) {
            error = "cannot read " + path_ + ": " + std::strerror(errno);
            return false;
        }
        if (read == 0) break;
        got += size_t(read);
    }
    bytes.resize(got);
    return true;
}

bool RewritableFile::Replace(const std::string& head, int64_t oldHeadByteCount, const std::string& tail,
                             int64_t oldTailByteCount, bool preserveTimes, std::string& error) {
    // In a file of 1000 bytes, an old head of 900 and an old tail of 128 make 1028 and are
    // refused, since bytes would belong to both parts.
    if (oldHeadByteCount < 0 || oldTailByteCount < 0 || oldHeadByteCount + oldTailByteCount > byteCount_) {
        error = path_ + ": the parts to replace overlap";
        return false;
    }
    if (!StillAsRead(error)) return false;
    // Equal lengths mean that no kept byte has to move. This includes zero for both, where only
    // the tail changes.
    const bool inPlace = int64_t(head.size()) == oldHeadByteCount;
    const bool replaced = inPlace ? ReplaceInPlace(head, tail, oldTailByteCount, error)
                                  : ReplaceByCopy(head, oldHeadByteCount, tail, oldTailByteCount, preserveTimes, error);
    // The times are set after the last write, which would otherwise set a new modification time.
    // ReplaceByCopy does this itself on the new file, before it takes the name.
    if (replaced && inPlace && preserveTimes && !KeepTimes(descriptor_, status_)) {
        error = "cannot keep the times of " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return replaced;
}

bool RewritableFile::StillAsRead(std::string& error) const {
    const auto opened = IdentityOf(descriptor_);
    const auto named = IdentityAt(path_);
    // Both are compared: the descriptor shows changes made to the opened file, the name shows
    // whether another file has taken its place.
    if (opened && named && *opened == identity_ && *named == identity_) return true;
    error = path_ + (named && !named->SameFile(identity_) ? " was replaced" : " was changed") +
            " by another program while mp3host read it; left as that program made it";
    return false;
}

bool RewritableFile::ReplaceInPlace(const std::string& head, const std::string& tail, int64_t oldTailByteCount,
                                    std::string& error) {
    int failure = 0;
    // With 5000 bytes and an old tail of 128, the new tail goes to 4872. An empty one then cuts
    // the file to 4872 bytes; with no old tail, 128 new bytes go to 5000 and make it 5128.
    const int64_t tailOffset = byteCount_ - oldTailByteCount;
    const int64_t newByteCount = tailOffset + int64_t(tail.size());
    // The tail first: an ID3v1 block that grows the file is appended before anything else changes.
    bool written = (tail.empty() && oldTailByteCount == 0) || WriteAt(descriptor_, tailOffset, tail, failure);
    // Only shrinking needs a cut, as a longer tail has already grown the file by being written.
    if (written && newByteCount < byteCount_ && ftruncate(descriptor_, off_t(newByteCount)) != 0) {
        failure = errno;
        written = false;
    }
    if (written && !head.empty()) written = WriteAt(descriptor_, 0, head, failure);
    // Errors that the system meets only when it stores the data surface here, before success is
    // reported.
    if (written && fsync(descriptor_) != 0) {
        failure = errno;
        written = false;
    }
    if (!written) error = "cannot write the tags of " + path_ + ": " + std::strerror(failure != 0 ? failure : EIO);
    return written;
}

bool RewritableFile::ReplaceByCopy(const std::string& head, int64_t oldHeadByteCount, const std::string& tail,
                                   int64_t oldTailByteCount, bool preserveTimes, std::string& error) {
#ifndef _WIN32
    // A new file would take this name only: the file's other names would keep the old one.
    if (status_.st_nlink > 1) {
        error = path_ + " has " + std::to_string(status_.st_nlink) +
                " hard links: its ID3v2 tag no longer fits where it is, and rewriting the whole file in place would "
                "risk it under every name; tag a copy, or remove the other links first";
        return false;
    }
#endif
    // From here on the old file is only read, so every return before Commit leaves its contents
    // alone.
    auto output = AtomicOutput::Create(path_, error);
    if (!output) return false;
    const int to = output->Descriptor();
    int failure = 0;
    bool copied = WriteFully(to, head.data(), head.size(), failure) == head.size();
    const int64_t middleEnd = byteCount_ - oldTailByteCount;
    std::string block;
    // Copies the kept bytes in pieces of at most 1 MiB. For 5,000,000 bytes with an old head of
    // 4096 and an old tail of 128, that is offsets 4096 up to 4,999,872, in five pieces when reads
    // come back full.
    for (int64_t offset = oldHeadByteCount; copied && offset < middleEnd;) {
        if (Interrupted()) {
            error = path_ + ": interrupted; left as it was";
            return false;
        }
        const size_t wanted = size_t(std::min<int64_t>(middleEnd - offset, 1 << 20));
        if (!ReadAt(offset, wanted, block, error)) return false;
        // ReadAt reports the end of the file as success with no bytes; without this check the
        // offset would stand still and the loop never end.
        if (block.empty()) {
            error = path_ + ": shorter than it was while it was read";
            return false;
        }
        copied = WriteFully(to, block.data(), block.size(), failure) == block.size();
        offset += int64_t(block.size());
    }
    copied = copied && WriteFully(to, tail.data(), tail.size(), failure) == tail.size();
    if (!copied) {
        error = "cannot write beside " + path_ + ": " + std::strerror(failure != 0 ? failure : EIO);
        return false;
    }
    if (!KeepOwner(to, status_)) {
        error = "cannot give the rewritten " + path_ + " its owner back (" + std::strerror(errno) +
                "); its ID3v2 tag no longer fits where it is, so it is left as it was";
        return false;
    }
    // This has to follow the last write to the new file, which would set the modification time
    // anew.
    if (preserveTimes && !KeepTimes(to, status_)) {
        error = "cannot keep the times of " + path_ + ": " + std::strerror(errno);
        return false;
    }
#ifdef _WIN32
    // Windows renames nothing over a file that is open; the object is spent after this anyway.
    close(descriptor_);
    // Keeps the destructor from closing the number a second time, when it might already stand for
    // another open file.
    descriptor_ = -1;
#endif
    // Elsewhere the lock is held until the new file is in place, so the next writer reads that one.
    return output->Commit(true, error);
}

}  // namespace cli
