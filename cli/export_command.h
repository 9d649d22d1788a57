#pragma once
#include <string>
#include <vector>

#include "cli/export_settings.h"
#include "cli/host_session.h"
#include "cli/run_options.h"

namespace cli {

struct ExportRequest {
    std::vector<std::string> inputs;  // sound files libsndfile reads
    std::string output;               // an .mp3 file, or a folder for several inputs
    ExportChoices choices;
};

// Encodes each input to MP3 through the module's settings and writer, in parallel.
int RunExport(HostSession& session, const ExportRequest& request, const RunOptions& options);

}  // namespace cli
