/*
 * Checks which average bit rates are accepted at a given sample rate, and what the stream
 * description holds afterwards. Each check builds a description with a sample rate and a starting
 * bit rate, passes it to the mode writer with an encoding choice, then reads back the result, the
 * error text and the attributes. An accepted average replaces the starting bit rate and sets an
 * encoding mode.
 */
#include "cli/session/encoding_mode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "apphost/attribute_list.h"
#include "base/ref_ptr.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"

namespace {

// The starting 128000 bit/s differs from each accepted average in the table below, so a bit rate
// left unwritten cannot pass for a written one.
RefPtr<apphost::AttributeList> DescriptionAt(int32_t sampleRateHz) {
    auto description = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    const AttributeValue rate = MakeFloatAttribute(sampleRateHz);
    const AttributeValue bitRate = MakeFloatAttribute(128000.0);
    description->SetValue(attribute_keys::kAudioSampleRate, &rate, 0);
    description->SetValue(attribute_keys::kAudioBitRate, &bitRate, 0);
    return description;
}

TEST(AverageBitRateRefusal, NamesWhatTheRateAllows) {
    const std::string ranges =
        " (32 to 320 at 32000-48000 Hz, 8 to 160 at 16000-24000 Hz, 8 to 64 at 8000-12000 Hz; "
        "--samplerate chooses the rate)";
    // Accepted rows sit on the ends of the ranges, and 321 is one past the top. At 96000 Hz no
    // range applies, so even 128 is refused and the message says "nothing" in place of limits.
    const struct {
        int32_t sampleRateHz;
        int32_t averageKbps;
        std::string refusal;  // empty: taken
    } cases[] = {
        {44100, 32, ""},
        {48000, 320, ""},
        {44100, 24, "--abr 24: at 44100 Hz the average can be 32 to 320 kbit/s" + ranges},
        {32000, 321, "--abr 321: at 32000 Hz the average can be 32 to 320 kbit/s" + ranges},
        {22050, 8, ""},
        {24000, 160, ""},
        {22050, 300, "--abr 300: at 22050 Hz the average can be 8 to 160 kbit/s" + ranges},
        {16000, 192, "--abr 192: at 16000 Hz the average can be 8 to 160 kbit/s" + ranges},
        {8000, 64, ""},
        {11025, 96, "--abr 96: at 11025 Hz the average can be 8 to 64 kbit/s" + ranges},
        {96000, 128, "--abr 128: at 96000 Hz the average can be nothing" + ranges},
    };
    for (const auto& c : cases) {
        // Made anew for each row, because an accepted call changes the description.
        auto description = DescriptionAt(c.sampleRateHz);
        cli::EncodingChoice choice;
        choice.abrKbps = c.averageKbps;
        std::string error;
        const bool taken = cli::PutModeForWriter(choice, *description.get(), error);
        EXPECT_EQ(taken, c.refusal.empty()) << c.sampleRateHz << " Hz, " << c.averageKbps << " kbit/s";
        EXPECT_EQ(error, c.refusal);
        if (taken) {
            // The choice is in kbit/s and the attribute in bit/s: 32 becomes 32000.0.
            EXPECT_EQ(description->Float(attribute_keys::kAudioBitRate), c.averageKbps * 1000.0);
            EXPECT_EQ(description->Integer(attribute_keys::kEncodingMode), 2);
        }
    }
}

TEST(AverageBitRateRefusal, LeavesAConstantRateDescriptionAsTheSettingsWroteIt) {
    auto description = DescriptionAt(44100);
    std::string error;
    // An empty choice asks for no average, so the call succeeds without adding a mode.
    EXPECT_TRUE(cli::PutModeForWriter({}, *description.get(), error));
    EXPECT_FALSE(description->Has(attribute_keys::kEncodingMode));
    EXPECT_EQ(description->Float(attribute_keys::kAudioBitRate), 128000.0);
}

}  // namespace
