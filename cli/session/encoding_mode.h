#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "apphost/attribute_list.h"

namespace cli {

// The writer's encoding mode, a choice of this host beside the module's settings view (which has none): by
// quality as lame's -V, by average as lame's --abr, else the view's constant bit rate.
struct EncodingChoice {
    std::optional<double> vbrQuality;  // 0 (best) to 9.999 (smallest)
    std::optional<int32_t> abrKbps;    // 8 to 320

    bool operator==(const EncodingChoice&) const = default;
};

inline constexpr double kBestVbrQuality = 0.0;
inline constexpr double kSmallestVbrQuality = 9.999;
inline constexpr int32_t kLowestAverageKbps = 8;
inline constexpr int32_t kHighestAverageKbps = 320;

// Tells the settings the mode before they fill their lists: by quality or average every rate is offered.
void PutModeForSettings(const EncodingChoice& choice, apphost::AttributeList& sourceList);
// Adds the mode's keys to an export description the settings wrote. False, with a sentence naming what the
// rate allows, when the average cannot be kept at the description's sample rate.
bool PutModeForWriter(const EncodingChoice& choice, apphost::AttributeList& description, std::string& error);

// "constant bit rate", "VBR -V 2", "ABR 128 kbit/s": what `settings` and the page show.
std::string EncodingModeText(const EncodingChoice& choice);
// The mode as an export description holds it, for the summary: "128 kbit/s", "VBR -V 2 (190 kbit/s average)",
// "ABR 128 kbit/s (131 kbit/s average)"; `writtenKbps` is the file's (average) bit rate.
std::string ExportedModeText(const apphost::AttributeList& description, int32_t writtenKbps);

}  // namespace cli
