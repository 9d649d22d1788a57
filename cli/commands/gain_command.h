#pragma once
#include <string>
#include <vector>

#include "cli/audio/loudness_meter.h"
#include "cli/console/run_options.h"
#include "cli/session/host_session.h"

namespace cli {

struct GainRequest {
    enum class Albums {
        kPerFolder,  // the files of each folder are an album (rsgain's easy mode)
        kAll,        // all files named are one album
        kNone,       // track values only
    };

    std::vector<std::string> inputs;  // MP3 files and folders (their trees)
    Albums albums = Albums::kPerFolder;
    LoudnessMeter::PeakKind peakKind = LoudnessMeter::PeakKind::kSample;
    bool remove = false;              // delete the ReplayGain frames instead of measuring
    bool dryRun = false;              // measure and show, write nothing
    bool clipPrevention = false;      // gains lowered so that the peak stays at or below full scale
    bool extended = false;            // loudgain's reference and loudness range frames too
    int newTagVersion = 0;            // 3 or 4 for a tag the file does not have yet; 0: 4
    bool asJson = false;              // one JSON object per file instead of the tables (--json)
    unsigned decoderThreadCount = 0;  // decoder threads per file (--threads); 0: the cores shared
};

// Measures the ReplayGain 2.0 values of each MP3 on the module's gapless decode, files in parallel, and
// writes them into the files' ID3v2 tags.
int RunGain(HostSession& session, const GainRequest& request, const RunOptions& options);

}  // namespace cli
