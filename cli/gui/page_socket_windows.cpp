#include "cli/gui/page_socket.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <algorithm>
#include <climits>

namespace cli {
namespace {

bool WouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINTR; }

int Milliseconds(std::chrono::milliseconds timeout) { return int(std::max<int64_t>(0, timeout.count())); }

bool WaitFor(SocketHandle socket, short events, std::chrono::milliseconds timeout) {
    WSAPOLLFD entry{SOCKET(socket), events, 0};
    return ::WSAPoll(&entry, 1, Milliseconds(timeout)) > 0;
}

bool IPv4Address(SocketHandle socket, bool local, sockaddr_in& address) {
    int length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const int got =
        local ? ::getsockname(SOCKET(socket), generic, &length) : ::getpeername(SOCKET(socket), generic, &length);
    return got == 0 && address.sin_family == AF_INET;
}

// Winsock is started once for the program; cpp-httplib's header does the same for its own sockets.
struct Winsock {
    Winsock() {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock() {
        if (started) ::WSACleanup();
    }
    bool started = false;
};

bool WinsockStarted() {
    static const Winsock winsock;
    return winsock.started;
}

}  // namespace

OwnedSocket& OwnedSocket::operator=(OwnedSocket&& other) noexcept {
    if (this != &other) {
        if (socket_ != kNoSocket) ::closesocket(SOCKET(socket_));
        socket_ = other.socket_;
        other.socket_ = kNoSocket;
    }
    return *this;
}

OwnedSocket::~OwnedSocket() {
    if (socket_ != kNoSocket) ::closesocket(SOCKET(socket_));
}

OwnedSocket ListenOnLoopback(int port, int& boundPort) {
    if (!WinsockStarted()) return OwnedSocket();
    OwnedSocket listening(SocketHandle(
        ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT)));
    if (!listening) return listening;
    // SO_REUSEADDR on Windows would let another socket take a port in use; this one is refused.
    BOOL yes = TRUE;
    ::setsockopt(SOCKET(listening.Get()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
                 sizeof yes);
    u_long nonBlocking = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(u_short(port));
    if (::ioctlsocket(SOCKET(listening.Get()), FIONBIO, &nonBlocking) != 0 ||
        ::bind(SOCKET(listening.Get()), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(SOCKET(listening.Get()), SOMAXCONN) != 0 || !IPv4Address(listening.Get(), true, address))
        return OwnedSocket();
    boundPort = ntohs(address.sin_port);
    return listening;
}

OwnedSocket AcceptWaiting(SocketHandle listening) {
    for (;;) {
        const SOCKET socket = ::accept(SOCKET(listening), nullptr, nullptr);
        if (socket != INVALID_SOCKET) {
            // Accepted sockets take the listening one's non-blocking mode.
            ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
            return OwnedSocket(SocketHandle(socket));
        }
        if (::WSAGetLastError() != WSAECONNRESET) return OwnedSocket();
    }
}

std::ptrdiff_t ReceiveSome(SocketHandle socket, char* buffer, size_t byteCount) {
    const int got = ::recv(SOCKET(socket), buffer, int(std::min<size_t>(byteCount, INT_MAX)), 0);
    if (got >= 0) return got;
    return WouldBlock(::WSAGetLastError()) ? kWouldBlock : kSocketFailed;
}

std::ptrdiff_t SendSome(SocketHandle socket, const char* bytes, size_t byteCount) {
    const int sent = ::send(SOCKET(socket), bytes, int(std::min<size_t>(byteCount, INT_MAX)), 0);
    if (sent > 0) return sent;
    if (sent == 0) return kWouldBlock;
    return WouldBlock(::WSAGetLastError()) ? kWouldBlock : kSocketFailed;
}

bool WaitUntilReadable(std::vector<SocketWait>& sockets, std::chrono::milliseconds timeout) {
    std::vector<WSAPOLLFD> entries;
    entries.reserve(sockets.size());
    for (const SocketWait& wait : sockets) entries.push_back({SOCKET(wait.socket), POLLRDNORM, 0});
    const int ready = ::WSAPoll(entries.data(), ULONG(entries.size()), Milliseconds(timeout));
    if (ready < 0) return false;
    for (size_t i = 0; i < sockets.size(); ++i) sockets[i].ready = entries[i].revents != 0;
    return true;
}

bool WaitUntilReadable(SocketHandle socket, std::chrono::milliseconds timeout) {
    return WaitFor(socket, POLLRDNORM, timeout);
}

bool WaitUntilWritable(SocketHandle socket, std::chrono::milliseconds timeout) {
    return WaitFor(socket, POLLWRNORM, timeout);
}

bool PeerHasGone(SocketHandle socket) {
    if (!WaitFor(socket, POLLRDNORM, std::chrono::milliseconds(0))) return false;
    char byte;
    const int got = ::recv(SOCKET(socket), &byte, 1, MSG_PEEK);
    return got == 0 || (got < 0 && !WouldBlock(::WSAGetLastError()));
}

void SocketAddress(SocketHandle socket, bool local, std::string& ip, int& port) {
    sockaddr_in address{};
    char text[INET_ADDRSTRLEN] = "";
    if (IPv4Address(socket, local, address) && ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) {
        ip = text;
        port = ntohs(address.sin_port);
    } else {
        ip.clear();
        port = -1;
    }
}

// Windows tells the process that owns a TCP connection's end, not its account: the peer is its address.
std::string PeerIdentity(SocketHandle socket) {
    sockaddr_in peer{};
    char text[INET_ADDRSTRLEN] = "";
    if (!IPv4Address(socket, false, peer) || !::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text)) return "unknown";
    return text;
}

}  // namespace cli
