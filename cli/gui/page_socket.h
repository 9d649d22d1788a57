#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// The page server's sockets, through the system's own interface (POSIX sockets or Winsock): one file per system.
#ifdef _WIN32
using SocketHandle = uintptr_t;  // SOCKET
#else
using SocketHandle = int;
#endif
constexpr SocketHandle kNoSocket = static_cast<SocketHandle>(~SocketHandle(0));  // -1, INVALID_SOCKET

// A socket closed with its holder.
class OwnedSocket {
public:
    OwnedSocket() = default;
    explicit OwnedSocket(SocketHandle socket) : socket_(socket) {}
    OwnedSocket(OwnedSocket&& other) noexcept : socket_(other.socket_) { other.socket_ = kNoSocket; }
    OwnedSocket& operator=(OwnedSocket&& other) noexcept;
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;
    ~OwnedSocket();

    SocketHandle Get() const { return socket_; }
    explicit operator bool() const { return socket_ != kNoSocket; }

private:
    SocketHandle socket_ = kNoSocket;
};

// What a transfer on a non-blocking socket did, besides moving bytes.
constexpr std::ptrdiff_t kWouldBlock = -1;    // nothing could move now
constexpr std::ptrdiff_t kSocketFailed = -2;  // the connection is broken

// A non-blocking socket listening on 127.0.0.1:port (0: a free port) with the longest queue the system takes,
// never sharing a port another socket listens on; an empty holder when that fails. `boundPort` gets the port.
OwnedSocket ListenOnLoopback(int port, int& boundPort);
// A connection waiting on the listening socket, non-blocking; an empty holder when none waits.
OwnedSocket AcceptWaiting(SocketHandle listening);

// Bytes moved (more than 0), 0 when the peer has closed (receiving only), kWouldBlock or kSocketFailed.
std::ptrdiff_t ReceiveSome(SocketHandle socket, char* buffer, size_t byteCount);
std::ptrdiff_t SendSome(SocketHandle socket, const char* bytes, size_t byteCount);

struct SocketWait {
    SocketHandle socket;
    bool ready = false;  // set: bytes to read, a connection to accept, or the peer gone
};
// Waits until one of `sockets` is ready or `timeout` passes; false when the wait itself failed.
bool WaitUntilReadable(std::vector<SocketWait>& sockets, std::chrono::milliseconds timeout);
bool WaitUntilReadable(SocketHandle socket, std::chrono::milliseconds timeout);
bool WaitUntilWritable(SocketHandle socket, std::chrono::milliseconds timeout);
// The peer has closed its end or the connection broke.
bool PeerHasGone(SocketHandle socket);

// The address and port of this end (local) or the other one.
void SocketAddress(SocketHandle socket, bool local, std::string& ip, int& port);

// Who is at the other end, for counting connections: the local account that owns the peer's socket where the
// system tells ("user 1000"), else the peer's address ("127.0.0.1").
std::string PeerIdentity(SocketHandle socket);

}  // namespace cli
