#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/console/progress_bar.h"
#include "cli/console/run_options.h"
#include "cli/files/input_file.h"
#include "cli/files/output_targets.h"
#include "cli/files/pcm_file.h"
#include "cli/session/host_session.h"

namespace cli {

struct ImportRequest {
    std::vector<std::string> inputs;  // MP3 files
    std::string output;               // a .wav/.flac/.aiff file, or a folder for several inputs
    std::string folderType = "wav";   // the type of the files written into a folder
    SampleFormat sampleFormat = SampleFormat::kInteger16;
    bool dither = false;                // TPDF dither before integer samples are rounded
    std::optional<int64_t> startFrame;  // reached through the reader's Seek
    std::optional<int64_t> frameCount;  // at most this many frames
    bool gapless = true;                // other encoders' files trimmed by their LAME tag
    bool carryTags = true;              // the MP3's tags into the output (--no-tag: none)
    unsigned decoderThreadCount = 0;    // decoder threads per file (--threads); 0: the cores shared
};

// One file's import.
struct ImportJob {
    Conversion conversion;
    std::string typeName;              // the name whose extension says the file type
    std::shared_ptr<InputFile> input;  // opened by the decoding when not yet
    unsigned decoderThreads = 1;       // the reader's workers; 1: none, the job's own thread decodes
    bool succeeded = false;
    std::string error;
    std::string damage;    // what is wrong with the input, when something is
    std::string tagsLeft;  // what of the tags the output could not take, when something
    int32_t channelCount = 0, sampleRate = 0;
    int64_t announcedFrames = 0, startFrame = 0, framesOut = 0;
};

// Decodes the job's input into its target through the module's reader, as the request and the
// options say; the target appears only when complete.
void DecodeFile(HostSession& session, const ImportRequest& request, const RunOptions& options, ImportJob& job,
                ProgressBar& progress);

}  // namespace cli
