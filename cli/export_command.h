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
    bool addID3v2 = false;  // an ID3v2.4 tag at the start, with every field at full length
    unsigned encoderThreadCount = 0;  // per file; 0: the cores shared among the files encoded at once
};

// Encodes each input to MP3 through the module's settings and writer, in parallel. The tag fields of
// an input's own tags count as given, where the command line gives none of its own.
int RunExport(HostSession& session, const ExportRequest& request, const RunOptions& options);

}  // namespace cli
