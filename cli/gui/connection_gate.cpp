/*
 * Keeps one count for each peer and one for all, both under a single mutex. Admit raises them and
 * hands out a ticket; the ticket's end, or a new ticket moved over it, lowers them again through
 * Release.
 */
#include "cli/gui/connection_gate.h"

namespace cli {

ConnectionGate::Ticket& ConnectionGate::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        if (gate_) gate_->Release(peer_);
        gate_ = other.gate_;
        peer_ = std::move(other.peer_);
        other.gate_ = nullptr;
    }
    return *this;
}

ConnectionGate::Ticket::~Ticket() {
    if (gate_) gate_->Release(peer_);
}

std::optional<ConnectionGate::Ticket> ConnectionGate::Admit(const std::string& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    int& held = heldByPeer_[peer];
    if (heldInAll_ >= mostInAll_ || held >= mostPerPeer_) {
        // The lookup above has made an entry for a peer not yet in the map; a refused peer that
        // holds nothing must not leave it behind.
        if (held == 0) heldByPeer_.erase(peer);
        return std::nullopt;
    }
    ++held;
    ++heldInAll_;
    return Ticket(*this, peer);
}

int ConnectionGate::HeldInAll() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heldInAll_;
}

void ConnectionGate::Release(const std::string& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    --heldInAll_;
    if (--heldByPeer_[peer] == 0) heldByPeer_.erase(peer);
}

}  // namespace cli
