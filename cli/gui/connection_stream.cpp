/*
 * Hands cpp-httplib the bytes that came with the header, then the socket's own. Reads and writes
 * try the socket first and wait only when it would block, with one deadline for the whole call
 * however often it wakes.
 */
#include "cli/gui/connection_stream.h"

#include <algorithm>
#include <cstring>

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// Negative once the deadline has passed. The cast drops fractions, so with 0.6 ms left this gives
// 0 and the callers give up.
std::chrono::milliseconds Left(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace

bool ConnectionStream::is_readable() const {
    return readOffset_ < received_.size() || WaitUntilReadable(socket_, timeout_);
}

bool ConnectionStream::is_writable() const { return WaitUntilWritable(socket_, timeout_) && !PeerHasGone(socket_); }

ssize_t ConnectionStream::read(char* bytes, size_t byteCount) {
    if (readOffset_ < received_.size()) {
        // One read never mixes the two sources: with 10 bytes left over and 4096 asked for it
        // returns 10, and the next read goes to the socket.
        const size_t count = std::min(byteCount, received_.size() - readOffset_);
        std::memcpy(bytes, received_.data() + readOffset_, count);
        readOffset_ += count;
        return ssize_t(count);
    }
    const auto deadline = Clock::now() + timeout_;
    for (;;) {
        const std::ptrdiff_t got = ReceiveSome(socket_, bytes, byteCount);
        if (got != kWouldBlock) return got == kSocketFailed ? -1 : ssize_t(got);
        if (Left(deadline).count() <= 0 || !WaitUntilReadable(socket_, Left(deadline))) return -1;
    }
}

ssize_t ConnectionStream::write(const char* bytes, size_t byteCount) {
    if (byteCount == 0) return 0;
    const auto deadline = Clock::now() + timeout_;
    for (;;) {
        const std::ptrdiff_t sent = SendSome(socket_, bytes, byteCount);
        if (sent != kWouldBlock) return sent == kSocketFailed ? -1 : ssize_t(sent);
        if (Left(deadline).count() <= 0 || !WaitUntilWritable(socket_, Left(deadline))) return -1;
    }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    SocketAddress(socket_, false, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    SocketAddress(socket_, true, ip, port);
}

}  // namespace cli
