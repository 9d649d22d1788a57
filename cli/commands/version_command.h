#pragma once
#include <string>

#include "cli/session/host_session.h"

namespace cli {

// Prints the versions of the program, the module (its class's name and version
// texts) and the codec libraries the module reports in its settings.
int RunVersionReport(HostSession& session, const std::string& modulePath, bool asJson);

}  // namespace cli
