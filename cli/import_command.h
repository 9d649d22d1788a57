#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/host_session.h"
#include "cli/pcm_file.h"
#include "cli/run_options.h"

namespace cli {

struct ImportRequest {
    std::vector<std::string> inputs;  // MP3 files
    std::string output;               // a .wav/.flac/.aiff file, or a folder for several inputs
    std::string folderType = "wav";   // the type of the files written into a folder
    SampleFormat sampleFormat = SampleFormat::kInteger16;
    std::optional<int64_t> startFrame;  // reached through the reader's Seek
    std::optional<int64_t> frameCount;  // at most this many frames
    bool gapless = true;                // other encoders' files trimmed by their LAME tag
};

// Decodes each input through the module's reader, in parallel.
int RunImport(HostSession& session, const ImportRequest& request, const RunOptions& options);

}  // namespace cli
