#pragma once
#include "cli/console/run_options.h"
#include "cli/convert/import_job.h"
#include "cli/session/host_session.h"

namespace cli {

// Decodes each input through the module's reader, in parallel.
int RunImport(HostSession& session, const ImportRequest& request, const RunOptions& options);

}  // namespace cli
