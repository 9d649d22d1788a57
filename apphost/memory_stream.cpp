/*
 * Serves reads, writes and seeks on a byte vector through one shared position. Read and Write
 * start at that position and advance it by the bytes moved, and Seek may place it beyond the end.
 * A refused or failed call leaves the position where it was.
 */
#include "apphost/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "apphost/stream_position.h"

namespace apphost {

MemoryStream::MemoryStream(std::vector<uint8_t> bytes) : HostObject(kIUnknownBaseId), bytes_(std::move(bytes)) {}

tresult MemoryStream::Read(void* buffer, int32_t byteCount, int32_t* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    if (byteCount < 0 || (!buffer && byteCount > 0)) return kInvalidArgument;
    const int64_t size = static_cast<int64_t>(bytes_.size());
    // After a seek beyond the end this is 0 instead of negative. With 10 bytes and position 8, a
    // request for 5 delivers 2; at position 15 it delivers none and the position stays 15.
    const int64_t available = position_ < size ? size - position_ : 0;
    const auto count = static_cast<int32_t>(std::min<int64_t>(byteCount, available));
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(count));
    position_ += count;
    if (bytesRead) *bytesRead = count;
    return kResultOk;
}

tresult MemoryStream::Write(const void* buffer, int32_t byteCount, int32_t* bytesWritten) {
    if (bytesWritten) *bytesWritten = 0;
    if (byteCount < 0 || (!buffer && byteCount > 0)) return kInvalidArgument;
    if (byteCount == 0) return kResultOk;
    int64_t end = 0;
    // The sum is checked before it is used as a size, since a distant seek could make it overflow.
    if (__builtin_add_overflow(position_, int64_t{byteCount}, &end) || static_cast<uint64_t>(end) > bytes_.max_size())
        return kOutOfMemory;
    try {
        // Only growth resizes; overwriting inside the data keeps the tail. With 4 bytes and
        // position 6, writing 3 resizes to 9 and leaves bytes 4 and 5 zero.
        if (static_cast<size_t>(end) > bytes_.size()) bytes_.resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const std::length_error&) {
        return kOutOfMemory;
    }
    std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(byteCount));
    position_ = end;
    if (bytesWritten) *bytesWritten = byteCount;
    return kResultOk;
}

tresult MemoryStream::Seek(int64_t offset, int32_t origin, int64_t* position) {
    int64_t target = 0;
    if (!SeekTarget(offset, origin, position_, static_cast<int64_t>(bytes_.size()), target)) return kInvalidArgument;
    position_ = target;
    if (position) *position = position_;
    return kResultOk;
}

tresult MemoryStream::Tell(int64_t* position) {
    if (!position) return kInvalidArgument;
    *position = position_;
    return kResultOk;
}

}  // namespace apphost
