/*
 * Checks the small functions that put numbers into words for the page: sample rates, durations and
 * channel counts. One of them works on finished sentences, rewriting the rates inside them and
 * leaving the other words alone.
 */
#include "cli/gui/page_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

TEST(PageTexts, WriteRatesInKilohertzWithoutTrailingZeros) {
    // Hertz divided by 1000 with up to three decimals: 11025 gives 11.025, 22050 drops its last
    // zero, and 48000 drops the point too.
    const std::pair<int64_t, const char*> cases[] = {
        {44100, "44.1 kHz"}, {48000, "48 kHz"}, {11025, "11.025 kHz"}, {22050, "22.05 kHz"},
        {8000, "8 kHz"},     {96000, "96 kHz"}, {1, "0.001 kHz"},      {0, "0 kHz"},
    };
    for (const auto& [hertz, text] : cases) EXPECT_EQ(cli::Kilohertz(hertz), text) << hertz;
}

TEST(PageTexts, TurnEveryRateInHertzOfAProgramTextIntoKilohertz) {
    // Digits, a space and "Hz" are what is looked for, and what follows is not examined: "44100
    // Hzz" becomes "44.1 kHzz".
    const std::pair<const char*, const char*> cases[] = {
        {"MP3 128 kbit/s 2 ch 44100 Hz", "MP3 128 kbit/s 2 ch 44.1 kHz"},
        {"WAV 16-bit 2 ch 48000 Hz (a frame was damaged; imported what could be read)",
         "WAV 16-bit 2 ch 48 kHz (a frame was damaged; imported what could be read)"},
        {"from 44100 Hz to 32000 Hz", "from 44.1 kHz to 32 kHz"},
        {"no rate here", "no rate here"},
        {"a Hz without digits", "a Hz without digits"},
        {"44100 Hzz", "44.1 kHzz"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(cli::InKilohertz(text), shown) << text;
}

TEST(PageTexts, WriteDurationsInMinutesAndSecondsAndHoursFromAnHourOn) {
    // Seconds are rounded before they are split, so 59.5 becomes 60 and shows as "1:00", never
    // "0:60". Minutes get two digits only behind hours: 3723 is 3600 + 2 * 60 + 3, shown as
    // "1:02:03".
    const std::pair<double, const char*> cases[] = {
        {0.0, "0:00"},     {0.4, "0:00"},       {59.4, "0:59"},      {59.5, "1:00"},        {187.0, "3:07"},
        {3599.0, "59:59"}, {3600.0, "1:00:00"}, {3723.0, "1:02:03"}, {36000.0, "10:00:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(cli::Duration(seconds), text) << seconds;
}

TEST(PageTexts, NameChannelCountsInWords) {
    EXPECT_EQ(cli::ChannelWords(1), "mono");
    EXPECT_EQ(cli::ChannelWords(2), "stereo");
    EXPECT_EQ(cli::ChannelWords(6), "6 channels");
}

}  // namespace
