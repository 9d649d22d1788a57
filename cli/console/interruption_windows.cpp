#include <windows.h>

#include <atomic>
#include <csignal>

#include "cli/console/interruption.h"

namespace cli {
namespace {

std::atomic<int> interruptingSignal{0};

// The console's control events stand for the signals they are on POSIX systems.
BOOL WINAPI RaiseFlag(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: interruptingSignal.store(SIGINT); return TRUE;
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT: interruptingSignal.store(SIGTERM); return TRUE;
        default: return FALSE;
    }
}

}  // namespace

void InstallInterruptionHandlers() { SetConsoleCtrlHandler(RaiseFlag, TRUE); }

bool Interrupted() { return interruptingSignal.load() != 0; }

int InterruptingSignal() { return interruptingSignal.load(); }

}  // namespace cli
