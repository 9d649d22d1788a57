/*
 * Passes calls on to an inner stream and spoils those whose number was chosen beforehand. Each
 * Read, Write or Seek first advances its own counter, so failed calls use up a number too, and a
 * call marked both failed and shortened fails.
 */
#include "apphost/faulty_stream.h"

#include <algorithm>

#include "apphost/stream_position.h"

namespace apphost {

FaultyStream::FaultyStream(RefPtr<IHostStream> inner) : HostObject(kIUnknownBaseId), inner_(std::move(inner)) {}

int32_t FaultyStream::Shortened(int32_t byteCount) const {
    if (byteCount <= 0) return 0;
    // Half of 10 is 5, and half of 1 is 0. A kept count of 10 for a call of 10 gives 9, so a
    // shortened call of positive size always asks for less.
    if (keptByteCount_ < 0) return byteCount / 2;
    return std::min(keptByteCount_, byteCount - 1);
}

tresult FaultyStream::Read(void* buffer, int32_t byteCount, int32_t* bytesRead) {
    const int call = ++readCalls_;
    if (bytesRead) *bytesRead = 0;
    if (!inner_ || failedReads_.count(call)) return kStreamFailure;
    // The limit comes before the shortening: 100 bytes asked with a limit of 8 become 8, then 4.
    if (readLimitByteCount_ > 0) byteCount = std::min(byteCount, readLimitByteCount_);
    int32_t moved = 0;
    const tresult result = inner_->Read(buffer, shortenedReads_.count(call) ? Shortened(byteCount) : byteCount, &moved);
    if (bytesRead) *bytesRead = moved;
    readByteCount_ += std::max(moved, 0);
    return result == kResultOk && moved <= 0 ? emptyReadResult_ : result;
}

tresult FaultyStream::Write(const void* buffer, int32_t byteCount, int32_t* bytesWritten) {
    const int call = ++writeCalls_;
    if (bytesWritten) *bytesWritten = 0;
    if (!inner_ || failedWrites_.count(call)) return kStreamFailure;
    return inner_->Write(buffer, shortenedWrites_.count(call) ? Shortened(byteCount) : byteCount, bytesWritten);
}

tresult FaultyStream::Seek(int64_t offset, int32_t origin, int64_t* position) {
    const int call = ++seekCalls_;
    if (!inner_ || failedSeeks_.count(call)) return kStreamFailure;
    return inner_->Seek(offset, origin, position);
}

tresult FaultyStream::Tell(int64_t* position) {
    if (!inner_) return kStreamFailure;
    return inner_->Tell(position);
}

}  // namespace apphost
