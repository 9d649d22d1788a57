#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/files/pcm_file.h"

namespace cli {

// The page's choices beside the module's view, as the command line offers them: for the exports the
// channels and the ID3v2 tag, for the imports the file type, the samples, dither and the tags.
struct PageOptions {
    int32_t channelCount = 0;        // 1 mixes each file down to mono; 0: each file's own
    int id3v2Version = 0;            // 3 or 4: an ID3v2 tag always; 0: a 2.4 tag where ID3v1 cannot hold the tag
    std::string importType = "wav";  // "wav", "flac", "aiff"
    SampleFormat importFormat = SampleFormat::kInteger16;
    bool dither = false;     // TPDF dither before integer samples are rounded
    bool importTags = true;  // the MP3's tags into the decoded file (import --no-tag: none)

    bool operator==(const PageOptions&) const = default;
};

nlohmann::json PageOptionsJson(const PageOptions& options);
// Takes the members the page sends; false with a reason, `options` then unchanged.
bool TakePageOptions(const nlohmann::json& sent, PageOptions& options, std::string& error);

}  // namespace cli
