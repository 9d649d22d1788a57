#pragma once
#include <string>

#include "cli/host_session.h"
#include "cli/run_options.h"

namespace cli {

struct InfoRequest {
    std::string path;
    bool asJson = false;         // one JSON object with everything
    bool rawAttributes = false;  // the reader's attributes as it publishes them, instead of the summary
    bool gapless = true;         // other encoders' files trimmed by their LAME tag
};

// Shows the file's format (from its frame headers and the reader's Open) and
// its tag; a damaged or truncated file is told on standard error.
int RunInfo(HostSession& session, const InfoRequest& request, const RunOptions& options);

}  // namespace cli
