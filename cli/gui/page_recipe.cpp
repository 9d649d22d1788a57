/*
 * Builds the texts that tell whether a conversion's settings have changed, and the words for an
 * output rate. Recipes are compact JSON dumps, so equal settings give equal strings.
 */
#include "cli/gui/page_recipe.h"

#include "cli/gui/page_texts.h"

namespace cli {

std::string ExportRecipe(const ExportChoices& choices, int32_t plannedRateHz, const PageOptions& options,
                         const PageTag& tag) {
    // An unset choice counts as no tag. Then id3v2 is -1, tag null and cover 0, so editing the
    // title or cover leaves the recipe as it was.
    const bool addTag = choices.addTag.value_or(false);
    nlohmann::json recipe = {
        {"kbps", choices.bitRateKbps.value_or(0)},
        {"rate", plannedRateHz},
        {"hq", choices.highQuality.value_or(false)},
        {"vbr", choices.encoding.vbrQuality ? nlohmann::json(*choices.encoding.vbrQuality) : nullptr},
        {"abr", choices.encoding.abrKbps ? nlohmann::json(*choices.encoding.abrKbps) : nullptr},
        {"channels", options.channelCount},
        {"id3v2", addTag ? options.id3v2Version : -1},
        {"tag", addTag ? PageTagJson(tag) : nullptr},
        // A cover of the same size and type may still differ.
        {"cover", addTag ? tag.frontCoverHash : 0},
    };
    // Bytes that are not UTF-8 become replacement characters; the library's default would throw.
    return recipe.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ImportRecipe(const PageOptions& options) {
    return nlohmann::json{
        {"type", options.importType}, {"format", SampleFormatName(options.importFormat)}, {"dither", options.dither}}
        .dump();
}

std::string OutputRateWords(int32_t plannedRateHz, int32_t sourceRateHz) {
    // Tested first, since a planned 0 with a source of 0 would otherwise read as kept.
    if (plannedRateHz <= 0) return "not offered at these settings";
    if (plannedRateHz == sourceRateHz) return Kilohertz(plannedRateHz) + ", kept";
    return Kilohertz(plannedRateHz) + ", from " + Kilohertz(sourceRateHz);
}

}  // namespace cli
