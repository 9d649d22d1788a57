#include "cli/console/interruption.h"

#include <atomic>
#include <csignal>

namespace cli {
namespace {

std::atomic<int> interruptingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from a signal handler");

void RaiseFlag(int signal) { interruptingSignal.store(signal); }

}  // namespace

void InstallInterruptionHandlers() {
    struct sigaction action {};
    action.sa_handler = RaiseFlag;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A file size limit should fail the write (and be reported), not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() { return interruptingSignal.load() != 0; }

int InterruptingSignal() { return interruptingSignal.load(); }

}  // namespace cli
