/*
 * Writes the page's options as JSON and reads them back under the same keys. Reading checks each
 * known member that was sent and takes it into a copy; the first bad one ends it with a message,
 * and an absent one keeps its present value.
 */
#include "cli/gui/page_options.h"

#include <utility>

namespace cli {

nlohmann::json PageOptionsJson(const PageOptions& options) {
    return {{"channels", options.channelCount}, {"id3v2", options.id3v2Version},
            {"importType", options.importType}, {"importFormat", SampleFormatName(options.importFormat)},
            {"dither", options.dither},         {"importTags", options.importTags}};
}

bool TakePageOptions(const nlohmann::json& sent, PageOptions& options, std::string& error) {
    // Only this copy changes until all checks have passed: {"channels": 1, "dither": "yes"} is
    // refused, and the channels stay as they were too.
    PageOptions taken = options;
    if (const auto found = sent.find("channels"); found != sent.end()) {
        // The type test comes first: 1.0, true and "1" are not integers to the JSON library and
        // are refused.
        if (!found->is_number_integer() || (*found != 0 && *found != 1)) {
            error = "the channels are each file's own (0) or mono (1)";
            return false;
        }
        taken.channelCount = found->get<int32_t>();
    }
    if (const auto found = sent.find("id3v2"); found != sent.end()) {
        if (!found->is_number_integer() || (*found != 0 && *found != 3 && *found != 4)) {
            error = "the ID3v2 tag is 2.3 (3), 2.4 (4) or only where needed (0)";
            return false;
        }
        taken.id3v2Version = found->get<int>();
    }
    if (const auto found = sent.find("importType"); found != sent.end()) {
        if (!found->is_string() || (*found != "wav" && *found != "flac" && *found != "aiff")) {
            error = "the imports are WAV, FLAC or AIFF files";
            return false;
        }
        taken.importType = found->get<std::string>();
    }
    if (const auto found = sent.find("importFormat"); found != sent.end()) {
        // A value that is not text becomes nullopt, so it shares the refusal of an unknown format
        // name.
        const auto format = found->is_string() ? SampleFormatFromName(found->get<std::string>()) : std::nullopt;
        if (!format) {
            error = "the samples are s16, s24 or float";
            return false;
        }
        taken.importFormat = *format;
    }
    // Pointers to members let one loop check both switches; the key also begins the message.
    for (const auto& [key, member] :
         {std::pair{"dither", &PageOptions::dither}, std::pair{"importTags", &PageOptions::importTags}}) {
        const auto found = sent.find(key);
        if (found == sent.end()) continue;
        if (!found->is_boolean()) {
            error = std::string(key) + " is on or off";
            return false;
        }
        taken.*member = found->get<bool>();
    }
    options = taken;
    return true;
}

}  // namespace cli
