#pragma once
#include <string>

#include "cli/session/host_session.h"

namespace cli {

// Shows what the module's factory and handler report.
int RunModuleReport(HostSession& session, const std::string& modulePath, bool asJson);

}  // namespace cli
