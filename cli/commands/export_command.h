#pragma once
#include <string>
#include <vector>

#include "cli/console/run_options.h"
#include "cli/session/export_settings.h"
#include "cli/session/host_session.h"
#include "cli/tags/tag_changes.h"

namespace cli {

struct ExportRequest {
    std::vector<std::string> inputs;  // sound files libsndfile reads
    std::string output;               // an .mp3 file, or a folder for several inputs
    ExportChoices choices;            // its tag made of `tag` and each input's own tags
    TagOptions tag;                   // as tag takes them
    bool addID3v2 = false;            // an ID3v2 tag at the start, with every field at full length
    int id3v2Version = 0;             // 3 or 4 (asks for an ID3v2 tag); 0: 2.4 where one is written
    unsigned encoderThreadCount = 0;  // per file; 0: the cores shared among the files encoded at once
    int32_t channelCount = 0;         // 1 mixes the source down, 2 doubles a mono one; 0: the source's
};

// Encodes each input to MP3 through the module's settings and writer, in parallel. The tag fields of
// an input's own tags count as given, where the command line gives none of its own.
int RunExport(HostSession& session, const ExportRequest& request, const RunOptions& options);

}  // namespace cli
