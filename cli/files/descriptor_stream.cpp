/*
 * Carries the host's stream calls over to a file descriptor, whose own position is the stream's
 * position, so reads, writes and seeks all move the same one. Read, Write and Seek store the first
 * error number in failureErrno_ and later failures do not replace it, so FailureText tells the
 * original cause.
 */
#include "cli/files/descriptor_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "apphost/stream_position.h"
#include "cli/files/write_fully.h"

namespace cli {

using apphost::kStreamFailure;

std::string DescriptorStream::FailureText() const {
    return failureErrno_ ? std::strerror(failureErrno_) : std::string();
}

tresult DescriptorStream::Read(void* buffer, int32_t byteCount, int32_t* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    if (byteCount < 0 || (byteCount > 0 && !buffer)) return kInvalidArgument;
    int32_t total = 0;
    // One read may return less than asked, as from a pipe, so the loop goes on until the count is
    // met or the file ends. A short count with kResultOk therefore means the end of the file.
    while (total < byteCount) {
        const ssize_t got = read(descriptor_, static_cast<char*>(buffer) + total, size_t(byteCount - total));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            if (failureErrno_ == 0) failureErrno_ = errno;
            // The count stays 0 here, even if earlier rounds have filled part of the buffer and
            // moved the position.
            return kStreamFailure;
        }
        if (got == 0) break;
        total += int32_t(got);
    }
    if (bytesRead) *bytesRead = total;
    return kResultOk;
}

tresult DescriptorStream::Write(const void* buffer, int32_t byteCount, int32_t* bytesWritten) {
    if (bytesWritten) *bytesWritten = 0;
    if (byteCount < 0 || (byteCount > 0 && !buffer)) return kInvalidArgument;
    int failure = 0;
    const auto total = int32_t(WriteFully(descriptor_, buffer, size_t(byteCount), failure));
    // Set before the outcome is known, so a failed write still reports how much got through.
    if (bytesWritten) *bytesWritten = total;
    if (total == byteCount) return kResultOk;
    if (failureErrno_ == 0) failureErrno_ = failure;
    return kStreamFailure;
}

tresult DescriptorStream::Seek(int64_t offset, int32_t origin, int64_t* position) {
    int whence = SEEK_SET;
    if (origin == kFromCurrent) whence = SEEK_CUR;
    else if (origin == kFromEnd) whence = SEEK_END;
    else if (origin != kFromStart) return kInvalidArgument;
    const off_t reached = lseek(descriptor_, off_t(offset), whence);
    if (reached < 0) {
        if (failureErrno_ == 0) failureErrno_ = errno;
        return kStreamFailure;
    }
    if (position) *position = reached;
    return kResultOk;
}

// Asks by seeking zero bytes from the current position, which moves nothing; a failure here is not
// recorded in failureErrno_.
tresult DescriptorStream::Tell(int64_t* position) {
    const off_t reached = lseek(descriptor_, 0, SEEK_CUR);
    if (reached < 0) return kStreamFailure;
    if (position) *position = reached;
    return kResultOk;
}

}  // namespace cli
