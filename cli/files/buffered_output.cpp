/*
 * Gathers small writes in memory and passes them to the descriptor in large blocks. Seek, Read and
 * Length flush first, so the system's view is complete when they ask it. Nothing is written on
 * destruction, so the owner must call Flush after the last Write and check its result.
 */
#include "cli/files/buffered_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "cli/files/write_fully.h"

namespace cli {

size_t BufferedOutput::Write(const void* bytes, size_t byteCount) {
    if (writeErrno_ != 0) return 0;
    // A block of at least the size gathered goes out as it is.
    if (gathered_.empty() && byteCount >= kBlockBytes) {
        int failure = 0;
        if (WriteFully(descriptor_, bytes, byteCount, failure) < byteCount) {
            writeErrno_ = failure;
            return 0;
        }
        return byteCount;
    }
    // Fewer than kBlockBytes are held between calls, so adding a write smaller than a block stays
    // below twice that and never reallocates.
    if (gathered_.capacity() < 2 * kBlockBytes) gathered_.reserve(2 * kBlockBytes);
    const auto* first = static_cast<const char*>(bytes);
    gathered_.insert(gathered_.end(), first, first + byteCount);
    // With 262,000 bytes held, a write of 1,000 reaches 263,000, past the 262,144 of a block, and
    // all of it goes out at once.
    if (gathered_.size() >= kBlockBytes && !Flush()) return 0;
    return byteCount;
}

bool BufferedOutput::Flush() {
    if (writeErrno_ != 0) return false;
    if (gathered_.empty()) return true;
    int failure = 0;
    const size_t put = WriteFully(descriptor_, gathered_.data(), gathered_.size(), failure);
    if (put < gathered_.size()) writeErrno_ = failure;
    // Emptied after a failure too: the bytes are dropped, not tried again.
    gathered_.clear();
    return writeErrno_ == 0;
}

off_t BufferedOutput::Seek(off_t offset, int whence) {
    if (!Flush()) return -1;
    return lseek(descriptor_, offset, whence);
}

ssize_t BufferedOutput::Read(void* bytes, size_t byteCount) {
    if (!Flush()) return -1;
    return read(descriptor_, bytes, byteCount);
}

int64_t BufferedOutput::Length() {
    if (!Flush()) return -1;
    struct stat status {};
    return fstat(descriptor_, &status) == 0 ? int64_t(status.st_size) : -1;
}

off_t BufferedOutput::Tell() {
    const off_t position = lseek(descriptor_, 0, SEEK_CUR);
    // Needs no flush: at system position 1,000 with 24 bytes gathered, the answer is 1,024.
    return position < 0 ? position : position + off_t(gathered_.size());
}

}  // namespace cli
