#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "base/ref_ptr.h"
#include "cli/console/progress_bar.h"
#include "cli/console/run_options.h"
#include "cli/files/input_file.h"
#include "cli/files/mpeg_stream_facts.h"
#include "cli/files/output_targets.h"
#include "cli/files/pcm_file.h"
#include "cli/session/host_session.h"
#include "cli/tags/file_tags.h"

namespace cli {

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
    std::string damage;                      // how the source ended before its header's length, when it did
    std::optional<MpegStreamFacts> written;  // what the finished file's frames say
};

// Opens the job's input and its reader where they are not open yet: a file looked at before the run is
// opened again, so that a run needs no more descriptors than threads.
bool OpenExportInput(ExportJob& job, std::optional<uint64_t> spoolLimitBytes = std::nullopt);

// Encodes the job's reader into its target through the module's writer, converting the rate
// where the description asks for another; the target appears only when complete. A source that ends before
// the length its header declares is the job's damage, and with --strict its failure.
void EncodeFile(HostSession& session, const RunOptions& options, ExportJob& job, ProgressBar& progress);
// Why the writer refused a description that the module did not explain itself: "the encoder refused 8 kbit/s
// for 2 channels at 48000 Hz".
std::string EncoderRefusal(int32_t bitRateKbps, int32_t channelCount, int32_t sampleRateHz);
// "MP3 128 kbit/s 44100 Hz with ID3v1 tag": the bit rate and rate the file has, as its frames state them.
std::string ExportedFormat(const ExportJob& job);

// What an ID3v1 tag can hold of a source's fields: a genre of `genres` (the editor's list), a track up
// to 255, a year up to 9999. The others go only into an ID3v2 tag.
TagFields FitForID3v1(TagFields fields, const std::vector<std::string>& genres);

}  // namespace cli
