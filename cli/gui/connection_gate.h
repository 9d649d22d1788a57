#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace cli {

// How many connections the page server holds at once, in all and for each peer, so that no one peer can take
// the places of the others.
class ConnectionGate {
public:
    ConnectionGate(int mostInAll, int mostPerPeer) : mostInAll_(mostInAll), mostPerPeer_(mostPerPeer) {}
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // A connection's place, given back when its holder goes; the gate outlives its tickets.
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept : gate_(other.gate_), peer_(std::move(other.peer_)) { other.gate_ = nullptr; }
        Ticket& operator=(Ticket&& other) noexcept;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket();

    private:
        friend class ConnectionGate;
        Ticket(ConnectionGate& gate, std::string peer) : gate_(&gate), peer_(std::move(peer)) {}
        ConnectionGate* gate_;
        std::string peer_;
    };

    // A place for one more connection of `peer`; none while the peer or everyone together holds the most.
    std::optional<Ticket> Admit(const std::string& peer);
    int HeldInAll() const;

private:
    void Release(const std::string& peer);

    const int mostInAll_;
    const int mostPerPeer_;
    mutable std::mutex mutex_;
    int heldInAll_ = 0;
    std::map<std::string, int> heldByPeer_;
};

}  // namespace cli
