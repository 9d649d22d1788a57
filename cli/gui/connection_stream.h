#pragma once
#include <httplib.h>

#include <chrono>
#include <string>

#include "cli/gui/page_socket.h"

namespace cli {

// One connection as cpp-httplib reads and writes it: first the bytes already received with the request's
// header, then the non-blocking socket, each read and write given up after its timeout.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(SocketHandle socket, std::string received, std::chrono::milliseconds timeout)
        : socket_(socket), received_(std::move(received)), timeout_(timeout) {}

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* bytes, size_t byteCount) override;
    ssize_t write(const char* bytes, size_t byteCount) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_t(socket_); }

private:
    const SocketHandle socket_;
    std::string received_;
    size_t readOffset_ = 0;
    const std::chrono::milliseconds timeout_;
};

}  // namespace cli
