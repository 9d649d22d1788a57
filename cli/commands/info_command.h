#pragma once
#include <string>
#include <vector>

#include "cli/console/run_options.h"
#include "cli/session/host_session.h"

namespace cli {

struct InfoRequest {
    std::vector<std::string> paths;  // MP3 files and folders of them
    bool asJson = false;             // one JSON object with everything per file
    bool rawAttributes = false;      // the reader's attributes as it publishes them, instead of the summary
    bool gapless = true;             // other encoders' files trimmed by their LAME tag
};

// Shows each file's format (from its frame headers and the reader's Open) and
// its tags; a damaged or truncated file is told on standard error. Each file
// fails on its own; 1 when any failed.
int RunInfo(HostSession& session, const InfoRequest& request, const RunOptions& options);

}  // namespace cli
