#pragma once
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/gui/connection_gate.h"
#include "cli/gui/page_socket.h"

namespace cli {

// What one connection may take of the server.
struct ConnectionLimits {
    std::chrono::milliseconds headerDeadline{5000};  // from the connection to its request's whole header
    size_t largestHeaderBytes = 64 << 10;            // cpp-httplib takes lines of 8 KiB; an upload's name is in one
    int mostInAll = 128;                             // well below the descriptors a process has
    int mostPerPeer = 32;  // a browser opens 6 a server, and the page's streams hold a few more
    size_t workerCount = 16;
    std::chrono::milliseconds transferTimeout{5000};  // for each read and write once a request is taken
};

// cpp-httplib's routes and handlers behind a door of its own: one thread takes each connection, waits for its
// request's whole header without blocking on any of them, and gives a worker only a connection whose header
// has come in time, so slow or idle connections never hold a worker; the gate caps connections in all and per
// peer. Each connection carries one request.
class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(const ConnectionLimits& limits = {});
    ~GuardedHttpServer() override;

    // Listens on 127.0.0.1:port (0: a free port), never sharing a port another socket listens on; the port, or
    // -1 when it cannot.
    int Listen(int port);
    // Takes connections until Stop; call on a thread of its own.
    void Serve();
    // Blocks until Serve takes connections (true) or has given up (false).
    bool WaitUntilServing() const;
    void Stop();

private:
    struct Arriving {
        OwnedSocket socket;
        ConnectionGate::Ticket ticket;
        std::string received;
        std::chrono::steady_clock::time_point deadline;
    };

    void TakeWaitingConnections(SocketHandle listening, std::vector<Arriving>& arriving);
    // False when the connection is done with: answered, gone or refused.
    bool ReadMore(Arriving& connection);
    void Work(std::stop_token stop);
    void Answer(Arriving connection);

    const ConnectionLimits limits_;
    OwnedSocket listening_;
    ConnectionGate gate_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> state_{0};  // 0 not yet serving, 1 serving, 2 ended

    std::mutex queueMutex_;
    std::condition_variable_any queueChanged_;
    std::deque<Arriving> queue_;  // headers complete, for the workers
    std::vector<std::jthread> workers_;
};

}  // namespace cli
