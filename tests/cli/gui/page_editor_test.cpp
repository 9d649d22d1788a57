/*
 * Checks three pieces of logic behind the page's editor: reading an encoding mode with its number,
 * picking the sample rate each source gets in an export, and wording the refusal of a typed bit
 * rate. Each table row pairs an input with the whole expected answer, texts included, so a changed
 * message fails here just as a moved limit does. The tests share no state, and the first two build
 * fresh objects for each row.
 */
#include "cli/gui/page_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(PageEncoding, TakesTheThreeModesWithinTheirRangesAndRefusesTheRest) {
    // A mode reads only its own number: vbr 4.5 is taken with an average of 128 beside it, and abr
    // 320 with a quality of 2.0, and neither stray number reaches the choice. NaN needs its own
    // row because it compares false with both ends of the range, so a check for "below 0 or above
    // 9.999" alone would let it pass. Mode names are matched with their case.
    const struct {
        const char* mode;
        double quality;
        int32_t averageKbps;
        std::optional<double> vbrQuality;  // when taken
        std::optional<int32_t> abrKbps;
        const char* error;  // when refused
    } cases[] = {
        {"cbr", -1.0, -1, std::nullopt, std::nullopt, nullptr},
        {"vbr", 0.0, -1, 0.0, std::nullopt, nullptr},
        {"vbr", 4.5, 128, 4.5, std::nullopt, nullptr},
        {"vbr", 9.999, -1, 9.999, std::nullopt, nullptr},
        {"vbr", 10.0, -1, std::nullopt, std::nullopt, "the quality is 0 (best) to 9.999 (smallest)"},
        {"vbr", -0.5, -1, std::nullopt, std::nullopt, "the quality is 0 (best) to 9.999 (smallest)"},
        {"vbr", std::nan(""), -1, std::nullopt, std::nullopt, "the quality is 0 (best) to 9.999 (smallest)"},
        {"abr", -1.0, 8, std::nullopt, 8, nullptr},
        {"abr", 2.0, 320, std::nullopt, 320, nullptr},
        {"abr", -1.0, 7, std::nullopt, std::nullopt, "the average bit rate is 8 to 320 kbit/s"},
        {"abr", -1.0, 321, std::nullopt, std::nullopt, "the average bit rate is 8 to 320 kbit/s"},
        {"abr", -1.0, -1, std::nullopt, std::nullopt, "the average bit rate is 8 to 320 kbit/s"},
        {"VBR", 4.0, -1, std::nullopt, std::nullopt, "no such encoding mode: VBR"},
        {"", 4.0, -1, std::nullopt, std::nullopt, "no such encoding mode: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.quality) + " " + std::to_string(c.averageKbps));
        // Made anew for each row, since refused rows expect both optionals to be empty after the
        // call.
        cli::EncodingChoice choice;
        std::string error;
        EXPECT_EQ(cli::ParseEncoding(c.mode, c.quality, c.averageKbps, choice, error), c.error == nullptr);
        EXPECT_EQ(error, c.error ? c.error : "");
        EXPECT_EQ(choice.vbrQuality, c.vbrQuality);
        EXPECT_EQ(choice.abrKbps, c.abrKbps);
    }
}

TEST(ShownExportChoices, GiveFilesOfTheViewsFormatTheShownRateAndOthersTheChosenOne) {
    const cli::SourceAudio viewFormat{2, 44100};
    // High quality is decided first and leaves the rate unset. Otherwise a source equal to the
    // view's format takes the shown rate, unless that is 0, and then the chosen one; a chosen rate
    // of 0 leaves it unset too. With 32000 shown and 22050 chosen, a 44100 Hz stereo source gets
    // 32000 and a 44100 Hz mono one 22050.
    const struct {
        const char* what;
        bool highQuality;
        int32_t shownRateHz;
        int32_t chosenRateHz;
        cli::SourceAudio source;
        std::optional<int32_t> sampleRateHz;
    } cases[] = {
        {"the view's format, the shown rate", false, 32000, 22050, viewFormat, 32000},
        {"the view's format, the menu disabled", false, 0, 22050, viewFormat, 22050},
        {"the view's format, nothing chosen", false, 0, 0, viewFormat, std::nullopt},
        {"other channels, the chosen rate", false, 32000, 22050, {1, 44100}, 22050},
        {"another rate, the chosen rate", false, 32000, 22050, {2, 48000}, 22050},
        {"another format, nothing chosen: its own", false, 32000, 0, {2, 48000}, std::nullopt},
        {"high quality keeps every file's own rate", true, 32000, 22050, viewFormat, std::nullopt},
        {"high quality, another format", true, 32000, 22050, {1, 8000}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cli::ShownExportChoices shown;
        shown.choices.highQuality = c.highQuality;
        // Set so that each row can also show that the other choices pass through For unchanged.
        shown.choices.bitRateKbps = 192;
        shown.viewSource = viewFormat;
        shown.shownRateHz = c.shownRateHz;
        shown.chosenRateHz = c.chosenRateHz;
        const cli::ExportChoices choices = shown.For(c.source);
        EXPECT_EQ(choices.sampleRateHz, c.sampleRateHz);
        EXPECT_EQ(choices.bitRateKbps, 192);
    }
}

TEST(BitRateRefusal, NamesTheNearestOfferedRatesOrTheirRangeAndIsEmptyForAnOfferedOne) {
    const std::vector<std::string> stereo = {"32",  "40",  "48",  "56",  "64",  "80",  "96",
                                             "112", "128", "160", "192", "224", "256", "320"};
    // A number between two entries names both neighbours, even when one is closer: 100 gives 96
    // and 112. Below or above the list only the end entry is named, so 16 gives 32 and 400 gives
    // 320. Text that is not a whole number is quoted after trimming, with the full range instead.
    const struct {
        const char* typed;
        int32_t channelCount;
        const char* refusal;
    } cases[] = {
        {"128", 2, ""},
        {" 128  ", 2, ""},
        {"100", 2, "bit rate 100 kbit/s is not offered for stereo (nearest offered: 96 and 112 kbit/s)"},
        {"16", 2, "bit rate 16 kbit/s is not offered for stereo (nearest offered: 32 kbit/s)"},
        {"400", 1, "bit rate 400 kbit/s is not offered for mono (nearest offered: 320 kbit/s)"},
        {"-5", 2, "bit rate -5 kbit/s is not offered for stereo (nearest offered: 32 kbit/s)"},
        {"abc", 2, "bit rate \"abc\" is not offered for stereo (offered: 32 to 320 kbit/s)"},
        {"12x", 6, "bit rate \"12x\" is not offered for 6 channels (offered: 32 to 320 kbit/s)"},
        {"  ", 2, "bit rate \"\" is not offered for stereo (offered: 32 to 320 kbit/s)"},
    };
    // The same list serves every row, so the channel count changes only the wording here, not
    // which rates are offered.
    for (const auto& c : cases) EXPECT_EQ(cli::BitRateRefusal(stereo, c.typed, c.channelCount), c.refusal) << c.typed;
    EXPECT_EQ(cli::BitRateRefusal({}, "100", 2), "") << "a slider without entries refuses nothing";
}

}  // namespace
