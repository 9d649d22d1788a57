#pragma once
#include "cli/session/host_session.h"
#include "cli/console/run_options.h"

namespace cli {

struct GuiRequest {
    int port = 0;  // 0: any free port
    bool noBrowser = false;
};

// Serves the page on 127.0.0.1 until Ctrl-C, SIGTERM or SIGHUP, and returns 128 + that signal:
// the first line printed is its address with the run's token.
int RunGui(HostSession& session, const GuiRequest& request, const RunOptions& options);

}  // namespace cli
