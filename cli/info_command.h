#pragma once
#include <string>

#include "cli/host_session.h"

namespace cli {

// Prints the format and media attributes that the reader's Open publishes, in
// the order it publishes them; as one JSON object with `asJson`.
int RunInfo(HostSession& session, const std::string& path, bool asJson);

}  // namespace cli
