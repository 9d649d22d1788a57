/*
 * Moves each connection along by ownership: from the listening socket into a list that only the
 * serving thread touches, then, once its header is whole, into the queue under queueMutex_, and
 * from there to a worker. The gate's ticket travels with the socket, so the place is given back
 * when the connection is destroyed. Listen comes before Serve, and Serve must have returned before
 * the server is destroyed, as it uses the members throughout.
 */
#include "cli/gui/guarded_http_server.h"

#include <algorithm>
#include <string_view>

#include "cli/gui/connection_stream.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLongestWait = std::chrono::milliseconds(100);  // how soon Stop is seen
constexpr size_t kReadChunkBytes = 4096;

// Sent as far as the socket takes it at once; the connection is closed right after.
void SayAndClose(OwnedSocket& socket, std::string_view statusLine) {
    const std::string answer =
        "HTTP/1.1 " + std::string(statusLine) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    SendSome(socket.Get(), answer.data(), answer.size());
    socket = OwnedSocket();
}

}  // namespace

GuardedHttpServer::GuardedHttpServer(const ConnectionLimits& limits)
    : limits_(limits), gate_(limits.mostInAll, limits.mostPerPeer) {
    for (size_t i = 0; i < limits_.workerCount; ++i)
        workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
}

GuardedHttpServer::~GuardedHttpServer() {
    Stop();
    // Every worker is asked to stop before the first is joined, so they finish side by side and
    // not one after another.
    for (auto& worker : workers_) worker.request_stop();
    queueChanged_.notify_all();
    workers_.clear();  // joins them
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.clear();
}

int GuardedHttpServer::Listen(int port) {
    int boundPort = -1;
    listening_ = ListenOnLoopback(port, boundPort);
    // cpp-httplib ends streamed answers once its listening socket is gone; ours stands in for it.
    svr_sock_ = socket_t(listening_.Get());
    return listening_ ? boundPort : -1;
}

void GuardedHttpServer::Serve() {
    const SocketHandle listening = listening_.Get();
    if (!listening_) {
        state_ = 2;
        return;
    }
    state_ = 1;
    std::vector<Arriving> arriving;
    std::vector<SocketWait> waits;
    while (!stopping_) {
        auto wait = kLongestWait;
        const auto now = Clock::now();
        // Entry 0 is the listening socket and arriving[i] is entry i + 1; neither list may change
        // its order until the results below are read.
        waits.assign(1, SocketWait{listening});
        for (const Arriving& connection : arriving) {
            waits.push_back(SocketWait{connection.socket.Get()});
            // The cast cuts 0.4 ms to 0, which would make the loop spin until the deadline; the
            // extra millisecond sleeps past it. A deadline missed by 30 ms gives -29, which is
            // raised to 0 below.
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(connection.deadline - now) +
                                      std::chrono::milliseconds(1));
        }
        if (!WaitUntilReadable(waits, std::max(wait, std::chrono::milliseconds(0)))) break;
        // Connections that stay are read; what was answered, gone or taken by a worker leaves the list.
        for (size_t i = 0; i < arriving.size(); ++i) {
            if (waits[i + 1].ready) {
                if (!ReadMore(arriving[i])) arriving[i].socket = OwnedSocket();
            } else if (Clock::now() >= arriving[i].deadline) {
                SayAndClose(arriving[i].socket, "408 Request Timeout");
            }
        }
        std::erase_if(arriving, [](const Arriving& connection) { return !connection.socket; });
        // New connections are taken last: added before the loop above, they would have no entry in
        // waits.
        if (waits[0].ready) TakeWaitingConnections(listening, arriving);
    }
    state_ = 2;
}

void GuardedHttpServer::TakeWaitingConnections(SocketHandle listening, std::vector<Arriving>& arriving) {
    for (;;) {
        OwnedSocket socket = AcceptWaiting(listening);
        if (!socket) return;
        auto ticket = gate_.Admit(PeerIdentity(socket.Get()));
        if (!ticket) {
            SayAndClose(socket, "503 Service Unavailable");
            continue;
        }
        // The deadline is set once, here, and arriving bytes do not extend it, so a header sent in
        // drips still has to be whole in time.
        arriving.push_back({std::move(socket), std::move(*ticket), {}, Clock::now() + limits_.headerDeadline});
    }
}

bool GuardedHttpServer::ReadMore(Arriving& connection) {
    char chunk[kReadChunkBytes];
    const std::ptrdiff_t got = ReceiveSome(connection.socket.Get(), chunk, sizeof chunk);
    if (got == kWouldBlock) return true;
    if (got <= 0) return false;
    // Only the new bytes and the three before them can complete the end of the header.
    const size_t searchFrom = connection.received.size() < 3 ? 0 : connection.received.size() - 3;
    connection.received.append(chunk, size_t(got));
    // Looked for before the size is checked, so a header that ends in the chunk crossing the limit
    // is still taken. With the default limit of 65536, received can thus reach 65535 + 4096 =
    // 69631 bytes. What follows the header stays in received, and the worker's stream reads it
    // first.
    if (connection.received.find("\r\n\r\n", searchFrom) != std::string::npos) {
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            queue_.push_back(std::move(connection));
        }
        queueChanged_.notify_one();
        return false;
    }
    if (connection.received.size() >= limits_.largestHeaderBytes) {
        SayAndClose(connection.socket, "431 Request Header Fields Too Large");
        return false;
    }
    return true;
}

void GuardedHttpServer::Work(std::stop_token stop) {
    for (;;) {
        std::unique_lock<std::mutex> lock(queueMutex_);
        // Gives false only when a stop is asked for and the queue is empty, so connections already
        // queued are still answered during shutdown.
        if (!queueChanged_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
        Arriving connection = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        Answer(std::move(connection));
    }
}

// Holds the connection by value: its socket and ticket last as long as the stream that uses the
// socket, and both go on return, whether the request succeeded or threw.
void GuardedHttpServer::Answer(Arriving connection) {
    ConnectionStream stream(connection.socket.Get(), std::move(connection.received), limits_.transferTimeout);
    bool closed = false;
    // A worker that an exception ended would end the program.
    try {
        process_request(stream, true, closed, nullptr);
    } catch (...) {}
}

// Looks every 5 ms and has no time limit, so Serve must have been called, or be about to be, on
// another thread.
bool GuardedHttpServer::WaitUntilServing() const {
    while (state_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return state_ == 1;
}

// Only sets flags and does not wait; Serve sees them after its current wait, and whoever needs it
// ended joins its thread.
void GuardedHttpServer::Stop() {
    stopping_ = true;
    svr_sock_ = INVALID_SOCKET;
}

}  // namespace cli
