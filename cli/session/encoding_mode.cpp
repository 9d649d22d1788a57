/*
 * Turns a choice of quality, average or constant bit rate into the attributes the settings and the
 * writer read, and into text for people. The settings get the mode before they fill their lists;
 * the writer's keys are added after the settings have written the description, because the check
 * on the average needs the sample rate found there. Constant mode adds no key for the writer, and
 * the summary reads a missing mode key as constant.
 */
#include "cli/session/encoding_mode.h"

#include <cmath>
#include <cstdio>

#include "codec/encoded_sample_rate.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"

namespace cli {
namespace {

constexpr int64_t kConstantMode = 0;
constexpr int64_t kVariableMode = 1;
constexpr int64_t kAverageMode = 2;

int64_t ModeOf(const EncodingChoice& choice) {
    // Quality wins when both optionals are set, and a quality of 0 still counts because presence
    // is tested, not the value.
    return choice.vbrQuality ? kVariableMode : choice.abrKbps ? kAverageMode : kConstantMode;
}

std::string QualityText(double quality) {
    char text[32];
    // %g drops trailing zeros, so 2.0 prints as "2" and 9.999 stays "9.999".
    std::snprintf(text, sizeof text, "%g", quality);
    return text;
}

}  // namespace

void PutModeForSettings(const EncodingChoice& choice, apphost::AttributeList& sourceList) {
    const AttributeValue mode = MakeIntegerAttribute(ModeOf(choice));
    sourceList.SetValue(attribute_keys::kEncodingMode, &mode, 0);
}

bool PutModeForWriter(const EncodingChoice& choice, apphost::AttributeList& description, std::string& error) {
    const int64_t modeKey = ModeOf(choice);
    if (modeKey == kConstantMode) return true;  // the keys of before, so the files are those of before
    if (choice.abrKbps) {
        const int32_t rate = int32_t(description.Float(attribute_keys::kAudioSampleRate).value_or(0.0));
        const std::optional<codec::BitRateRange> range = codec::AverageBitRateRange(rate);
        // The range is in bit/s and the choice in kbit/s, hence the factor 1000: 200 at 24000 Hz
        // becomes 200000, above the 160000 allowed there, and is refused. A description without a
        // sample rate is looked up as 0 Hz.
        if (!range || *choice.abrKbps * 1000 < range->lowest || *choice.abrKbps * 1000 > range->highest) {
            error = "--abr " + std::to_string(*choice.abrKbps) + ": at " + std::to_string(rate) +
                    " Hz the average can be " +
                    (range ? std::to_string(range->lowest / 1000) + " to " + std::to_string(range->highest / 1000) +
                                 " kbit/s"
                           : std::string("nothing")) +
                    " (32 to 320 at 32000-48000 Hz, 8 to 160 at 16000-24000 Hz, 8 to 64 at 8000-12000 Hz; "
                    "--samplerate chooses the rate)";
            return false;
        }
        // Written only after the range check, so a refused average leaves the description as it
        // was.
        const AttributeValue bitRate = MakeFloatAttribute(*choice.abrKbps * 1000.0);
        description.SetValue(attribute_keys::kAudioBitRate, &bitRate, 0);
    }
    const AttributeValue mode = MakeIntegerAttribute(modeKey);
    description.SetValue(attribute_keys::kEncodingMode, &mode, 0);
    if (choice.vbrQuality) {
        const AttributeValue quality = MakeFloatAttribute(*choice.vbrQuality);
        description.SetValue(attribute_keys::kVbrQuality, &quality, 0);
    }
    return true;
}

std::string EncodingModeText(const EncodingChoice& choice) {
    if (choice.vbrQuality) return "VBR -V " + QualityText(*choice.vbrQuality);
    if (choice.abrKbps) return "ABR " + std::to_string(*choice.abrKbps) + " kbit/s";
    return "constant bit rate";
}

std::string ExportedModeText(const apphost::AttributeList& description, int32_t writtenKbps) {
    const int64_t mode = description.Integer(attribute_keys::kEncodingMode).value_or(kConstantMode);
    const std::string average = " (" + std::to_string(writtenKbps) + " kbit/s average)";
    if (mode == kVariableMode)
        return "VBR -V " + QualityText(description.Float(attribute_keys::kVbrQuality).value_or(4.0)) + average;
    if (mode == kAverageMode)
        return "ABR " +
               std::to_string(std::lround(description.Float(attribute_keys::kAudioBitRate).value_or(0.0) / 1000.0)) +
               " kbit/s" + average;
    return std::to_string(writtenKbps) + " kbit/s";
}

}  // namespace cli
