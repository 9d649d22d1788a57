#include "cli/gui/page_socket.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace cli {
namespace {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

int Milliseconds(std::chrono::milliseconds timeout) { return int(std::max<int64_t>(0, timeout.count())); }

bool WaitFor(SocketHandle socket, short events, std::chrono::milliseconds timeout) {
    pollfd entry{socket, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, Milliseconds(timeout));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool IPv4Address(SocketHandle socket, bool local, sockaddr_in& address) {
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const int got = local ? ::getsockname(socket, generic, &length) : ::getpeername(socket, generic, &length);
    return got == 0 && address.sin_family == AF_INET;
}

// The account that owns the socket at the other end of a loopback connection, asked of the kernel's socket
// table by the connection's exact addresses (what `ss` does); none where the kernel does not tell.
std::optional<uint32_t> OwnerOfPeerSocket(const sockaddr_in& own, const sockaddr_in& peer) {
    const OwnedSocket table(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!table) return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } question{};
    question.header.nlmsg_len = sizeof question;
    question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    question.header.nlmsg_flags = NLM_F_REQUEST;
    question.request.sdiag_family = AF_INET;
    question.request.sdiag_protocol = IPPROTO_TCP;
    question.request.idiag_states = ~0u;
    // The peer's socket: its source is the peer, its destination this end; ports and addresses in network order.
    question.request.id.idiag_sport = peer.sin_port;
    question.request.id.idiag_dport = own.sin_port;
    question.request.id.idiag_src[0] = peer.sin_addr.s_addr;
    question.request.id.idiag_dst[0] = own.sin_addr.s_addr;
    question.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    question.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(table.Get(), &question, sizeof question, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
        ssize_t(sizeof question))
        return std::nullopt;
    alignas(nlmsghdr) char answer[8192];
    // The kernel answers at once; a table that does not would only delay this connection.
    if (!WaitFor(table.Get(), POLLIN, std::chrono::milliseconds(100))) return std::nullopt;
    const ssize_t got = ::recv(table.Get(), answer, sizeof answer, 0);
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
    if (got < ssize_t(NLMSG_LENGTH(sizeof(inet_diag_msg))) || !NLMSG_OK(header, size_t(got)) ||
        header->nlmsg_type != SOCK_DIAG_BY_FAMILY)
        return std::nullopt;
    return static_cast<const inet_diag_msg*>(NLMSG_DATA(header))->idiag_uid;
}

}  // namespace

OwnedSocket& OwnedSocket::operator=(OwnedSocket&& other) noexcept {
    if (this != &other) {
        if (socket_ != kNoSocket) ::close(socket_);
        socket_ = other.socket_;
        other.socket_ = kNoSocket;
    }
    return *this;
}

OwnedSocket::~OwnedSocket() {
    if (socket_ != kNoSocket) ::close(socket_);
}

OwnedSocket AcceptWaiting(SocketHandle listening) {
    for (;;) {
        const int socket = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket >= 0) return OwnedSocket(socket);
        // A connection that was reset before it was taken is simply gone.
        if (errno != EINTR && errno != ECONNABORTED) return OwnedSocket();
    }
}

OwnedSocket ListenOnLoopback(int port, int& boundPort) {
    OwnedSocket listening(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listening) return listening;
    // SO_REUSEADDR alone: a port in TIME_WAIT is taken again, one another socket listens on is refused
    // (SO_REUSEPORT would share it).
    int yes = 1;
    ::setsockopt(listening.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (::bind(listening.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening.Get(), SOMAXCONN) != 0 || !IPv4Address(listening.Get(), true, address))
        return OwnedSocket();
    boundPort = ntohs(address.sin_port);
    return listening;
}

std::ptrdiff_t ReceiveSome(SocketHandle socket, char* buffer, size_t byteCount) {
    const ssize_t got = ::recv(socket, buffer, byteCount, 0);
    if (got >= 0) return got;
    return WouldBlock(errno) ? kWouldBlock : kSocketFailed;
}

std::ptrdiff_t SendSome(SocketHandle socket, const char* bytes, size_t byteCount) {
    // A peer gone mid-answer is a failed send, never a SIGPIPE.
    const ssize_t sent = ::send(socket, bytes, byteCount, MSG_NOSIGNAL);
    if (sent > 0) return sent;
    if (sent == 0) return kWouldBlock;
    return WouldBlock(errno) ? kWouldBlock : kSocketFailed;
}

bool WaitUntilReadable(std::vector<SocketWait>& sockets, std::chrono::milliseconds timeout) {
    std::vector<pollfd> entries;
    entries.reserve(sockets.size());
    for (const SocketWait& wait : sockets) entries.push_back({wait.socket, POLLIN, 0});
    const int ready = ::poll(entries.data(), nfds_t(entries.size()), Milliseconds(timeout));
    if (ready < 0) return errno == EINTR;
    for (size_t i = 0; i < sockets.size(); ++i) sockets[i].ready = entries[i].revents != 0;
    return true;
}

bool WaitUntilReadable(SocketHandle socket, std::chrono::milliseconds timeout) {
    return WaitFor(socket, POLLIN, timeout);
}

bool WaitUntilWritable(SocketHandle socket, std::chrono::milliseconds timeout) {
    return WaitFor(socket, POLLOUT, timeout);
}

bool PeerHasGone(SocketHandle socket) {
    if (!WaitFor(socket, POLLIN, std::chrono::milliseconds(0))) return false;
    char byte;
    const ssize_t got = ::recv(socket, &byte, 1, MSG_PEEK);
    return got == 0 || (got < 0 && !WouldBlock(errno));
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

std::string PeerIdentity(SocketHandle socket) {
    sockaddr_in own{}, peer{};
    if (!IPv4Address(socket, true, own) || !IPv4Address(socket, false, peer)) return "unknown";
    char text[INET_ADDRSTRLEN] = "";
    const std::string address =
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) ? std::string(text) : std::string("unknown");
    const auto user = OwnerOfPeerSocket(own, peer);
    return user ? "user " + std::to_string(*user) : address;
}

}  // namespace cli
