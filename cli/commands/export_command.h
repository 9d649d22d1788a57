#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/export_settings.h"
#include "cli/host_session.h"
#include "cli/files/input_file.h"
#include "cli/files/mpeg_stream_facts.h"
#include "cli/files/output_targets.h"
#include "cli/files/pcm_file.h"
#include "cli/tags/file_tags.h"
#include "cli/console/progress_bar.h"
#include "cli/run_options.h"

namespace cli {

struct ExportRequest {
    std::vector<std::string> inputs;  // sound files libsndfile reads
    std::string output;               // an .mp3 file, or a folder for several inputs
    ExportChoices choices;
    bool addID3v2 = false;  // an ID3v2 tag at the start, with every field at full length
    int id3v2Version = 0;   // 3 or 4 (asks for an ID3v2 tag); 0: 2.4 where one is written
    unsigned encoderThreadCount = 0;  // per file; 0: the cores shared among the files encoded at once
    int32_t channelCount = 0;  // 1 mixes the source down, 2 doubles a mono one; 0: the source's
};

// One file's export.
struct ExportJob {
    Conversion conversion;
    std::unique_ptr<InputFile> input;  // opened by the encoding when not yet
    std::unique_ptr<PcmReader> reader;
    PcmFormat source;
    int32_t channelCount = 0;                    // what the writer is given; 0: the source's
    RefPtr<apphost::AttributeList> description;  // what the settings stored, all the writer gets
    std::optional<NewID3v2Tag> id3v2Tag;         // written after the module completed the file
    bool id3v1WithoutYear = false;               // the module's ID3v1 tag gets zeros for its year
    // Results.
    bool succeeded = false;
    std::string error;
    int64_t framesIn = 0, framesEncoded = 0, byteCount = 0;
    std::optional<MpegStreamFacts> written;  // what the finished file's frames say
};

// Encodes the job's reader into its target through the module's writer, converting the rate
// where the description asks for another; the target appears only when complete.
void EncodeFile(HostSession& session, ExportJob& job, ProgressBar& progress);
// "MP3 128 kbit/s 44100 Hz with ID3v1 tag": the bit rate and rate the file has, as its frames state them.
std::string ExportedFormat(const ExportJob& job);

// What an ID3v1 tag can hold of a source's fields: a genre of `genres` (the editor's list), a track up
// to 255, a year up to 9999. The others go only into an ID3v2 tag.
TagFields FitForID3v1(TagFields fields, const std::vector<std::string>& genres);

// Encodes each input to MP3 through the module's settings and writer, in parallel. The tag fields of
// an input's own tags count as given, where the command line gives none of its own.
int RunExport(HostSession& session, const ExportRequest& request, const RunOptions& options);

}  // namespace cli
