#include "cli/gui/connection_gate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(ConnectionGate, AdmitsEachPeerItsShareAndEveryoneTogetherTheMost) {
    cli::ConnectionGate gate(5, 2);
    std::vector<cli::ConnectionGate::Ticket> held;
    const struct {
        const char* peer;
        bool admitted;
    } steps[] = {
        {"user 1000", true}, {"user 1000", true},  {"user 1000", false},  // its share is full ...
        {"user 0", true},    {"user 0", true},                            // ... the others' are not
        {"127.0.0.1", true}, {"127.0.0.1", false},                        // five in all
    };
    for (const auto& step : steps) {
        auto ticket = gate.Admit(step.peer);
        EXPECT_EQ(ticket.has_value(), step.admitted) << step.peer << " after " << held.size();
        if (ticket) held.push_back(std::move(*ticket));
    }
    EXPECT_EQ(gate.HeldInAll(), 5);
    // A connection that ends gives its place back to its peer.
    held.erase(held.begin());
    EXPECT_EQ(gate.HeldInAll(), 4);
    EXPECT_TRUE(gate.Admit("user 1000").has_value());
    held.clear();
    EXPECT_EQ(gate.HeldInAll(), 0);
}

}  // namespace
