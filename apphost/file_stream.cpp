#include "apphost/file_stream.h"

#include <new>

#include "apphost/stream_position.h"

namespace apphost {

RefPtr<FileStream> FileStream::Open(const std::string& path, Mode mode, std::string& error) {
    std::string reason;
    const int descriptor = file_descriptor::Open(path, mode, reason);
    if (descriptor < 0) {
        error = "cannot open " + path + ": " + reason;
        return {};
    }
    auto* stream = new (std::nothrow) FileStream(descriptor);
    if (!stream) {
        // No object exists to close the descriptor in its destructor, so it is closed here.
        file_descriptor::Close(descriptor);
        error = "cannot open " + path + ": out of memory";
        return {};
    }
    // A new object already counts one reference; Adopt takes that one over instead of adding a
    // second.
    return RefPtr<FileStream>::Adopt(stream);
}

FileStream::FileStream(int descriptor) : HostObject(kIUnknownBaseId), descriptor_(descriptor) {}

FileStream::~FileStream() { file_descriptor::Close(descriptor_); }

tresult FileStream::Read(void* buffer, int32_t byteCount, int32_t* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    // A null buffer is accepted for zero bytes, since the loop then never runs.
    if (byteCount < 0 || (!buffer && byteCount > 0)) return kInvalidArgument;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < byteCount) {
        const int64_t got = file_descriptor::Read(descriptor_, bytes + done, byteCount - done);
        if (got < 0) {
            // Bytes moved before the failure are still reported: 60 of 100 read and then an error
            // gives 60 with a failure code.
            if (bytesRead) *bytesRead = done;
            return kStreamFailure;
        }
        if (got == 0) break;  // end of file
        done += static_cast<int32_t>(got);
    }
    if (bytesRead) *bytesRead = done;
    // The end of the file is no failure, so a caller sees it only as a count below what was asked.
    return kResultOk;
}

tresult FileStream::Write(const void* buffer, int32_t byteCount, int32_t* bytesWritten) {
    if (bytesWritten) *bytesWritten = 0;
    if (byteCount < 0 || (!buffer && byteCount > 0)) return kInvalidArgument;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int32_t done = 0;
    while (done < byteCount) {
        const int64_t put = file_descriptor::Write(descriptor_, bytes + done, byteCount - done);
        // Zero counts as a failure here, because a write that makes no progress would otherwise
        // repeat forever.
        if (put <= 0) {
            if (bytesWritten) *bytesWritten = done;
            return kStreamFailure;
        }
        done += static_cast<int32_t>(put);
    }
    if (bytesWritten) *bytesWritten = done;
    return kResultOk;
}

tresult FileStream::Seek(int64_t offset, int32_t origin, int64_t* position) {
    if (origin != kFromStart && origin != kFromCurrent && origin != kFromEnd) return kInvalidArgument;
    const int64_t landed = file_descriptor::Seek(descriptor_, offset, static_cast<file_descriptor::Whence>(origin));
    if (landed < 0) return kInvalidArgument;
    if (position) *position = landed;
    return kResultOk;
}

tresult FileStream::Tell(int64_t* position) {
    if (!position) return kInvalidArgument;
    // Moving by 0 from the current place changes nothing and returns the position.
    const int64_t current = file_descriptor::Seek(descriptor_, 0, file_descriptor::kFromCurrent);
    if (current < 0) return kStreamFailure;
    *position = current;
    return kResultOk;
}

}  // namespace apphost
