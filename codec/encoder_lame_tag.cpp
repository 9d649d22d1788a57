#include "codec/encoder_lame_tag.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace codec {
namespace {

constexpr char kEncoderName[] = "LAME";
constexpr uint8_t kTagRevision = 0;
// The library's own numbering of its modes in the tag, by vbr_mode.
constexpr std::array<uint8_t, 7> kTagMethodByMode = {1, 5, 3, 2, 4, 0, 3};
constexpr uint8_t kNsPsytuneFlag = 0x10;  // the only psychoacoustic model the library has
constexpr uint8_t kSafeJointFlag = 0x20;
constexpr int kSafeJointTuneBit = 2;  // in the library's experimental tuning word
constexpr uint8_t kByteMaximum = 255;
constexpr int kFirstQualityWithoutNoiseShaping = 7;
constexpr int kLowestOptimalInputRate = 32000;
constexpr int kLowestPreset = 8;  // kbit/s; the library's presets by bit rate
constexpr int kHighestPreset = 320;
constexpr int kHighestScalefactorScalePreset = 160;
constexpr int kQualityPresetBase = 500;  // the library's V0; V9 is 410
constexpr int kQualityPresetStep = 10;
constexpr int kBestSeekQuality = 100;

uint8_t StereoModeCode(const lame_global_flags* lame) {
    switch (lame_get_mode(lame)) {
        case MONO: return 0;
        case STEREO: return 1;
        case DUAL_CHANNEL: return 2;
        case JOINT_STEREO: return lame_get_force_ms(lame) ? 4 : 3;
        default: return 7;
    }
}

uint8_t SourceRateCode(int inputRate) {
    if (inputRate <= 32000) return 0;
    if (inputRate == 48000) return 2;
    if (inputRate > 48000) return 3;
    return 1;  // 44.1 kHz and the rates between
}

// The library's test for settings that it considers worse than its defaults.
bool NonOptimal(const lame_global_flags* lame) {
    return lame_get_no_short_blocks(lame) || lame_get_force_short_blocks(lame) ||
           (lame_get_lowpassfreq(lame) == -1 && lame_get_highpassfreq(lame) == -1) ||
           (lame_get_disable_reservoir(lame) && lame_get_brate(lame) < kHighestPreset) || lame_get_noATH(lame) ||
           lame_get_ATHonly(lame) || lame_get_ATHtype(lame) == 0 ||
           lame_get_in_samplerate(lame) <= kLowestOptimalInputRate;
}

}  // namespace

LameTag EncoderSettingsLameTag(const lame_global_struct* lame) {
    LameTag tag;
    const char* version = get_lame_short_version();
    tag.encoderVersion = std::string(kEncoderName) + (version ? version : "");
    tag.encoderVersion.resize(std::min(tag.encoderVersion.size(), kLameTagVersionByteCount));

    const int mode = lame_get_VBR(lame);
    const uint8_t method = mode >= 0 && mode < static_cast<int>(kTagMethodByMode.size()) ? kTagMethodByMode[mode] : 0;
    tag.revisionAndMethod = static_cast<uint8_t>(kTagRevision << 4 | method);
    tag.lowpass = static_cast<uint8_t>(std::clamp(std::floor(lame_get_lowpassfreq(lame) / 100.0 + 0.5), 0.0, 255.0));

    // Peak and gain stay zero: the encoder is not asked to measure them.
    const bool safeJoint = lame_get_mode(lame) == JOINT_STEREO && (lame_get_exp_nspsytune(lame) & kSafeJointTuneBit);
    tag.encodingFlags =
        static_cast<uint8_t>((lame_get_ATHtype(lame) & 0x0F) | kNsPsytuneFlag | (safeJoint ? kSafeJointFlag : 0));
    // The fixed bit rate, the average, or for a quality the lowest bit rate the frames may take.
    const int vbrMode = lame_get_VBR(lame);
    const int bitRate = vbrMode == vbr_off   ? lame_get_brate(lame)
                        : vbrMode == vbr_abr ? lame_get_VBR_mean_bitrate_kbps(lame)
                                             : lame_get_VBR_min_bitrate_kbps(lame);
    tag.bitRate = static_cast<uint8_t>(std::min(bitRate, int{kByteMaximum}));

    // At a fixed or average bit rate the library applies its preset for that bit rate, which up to 160 kbit/s
    // turns on the scalefactor scale (noise shaping 2); it has no getter for either. A quality applies the
    // preset numbered 500 - 10 x its whole step.
    const bool bitRatePreset =
        (vbrMode == vbr_off || vbrMode == vbr_abr) && bitRate >= kLowestPreset && bitRate <= kHighestPreset;
    const int noiseShaping = lame_get_quality(lame) >= kFirstQualityWithoutNoiseShaping   ? 0
                             : bitRatePreset && bitRate <= kHighestScalefactorScalePreset ? 2
                                                                                          : 1;
    tag.misc = static_cast<uint8_t>(noiseShaping | StereoModeCode(lame) << 2 | (NonOptimal(lame) ? 1 : 0) << 5 |
                                    SourceRateCode(lame_get_in_samplerate(lame)) << 6);
    const bool qualityPreset = vbrMode != vbr_off && vbrMode != vbr_abr;
    tag.presetAndSurround =
        static_cast<uint16_t>(bitRatePreset   ? bitRate
                              : qualityPreset ? kQualityPresetBase - kQualityPresetStep * lame_get_VBR_q(lame)
                                              : 0);
    return tag;
}

uint32_t EncoderSeekQuality(const lame_global_struct* lame) {
    return static_cast<uint32_t>(
        std::max(0, kBestSeekQuality - kQualityPresetStep * lame_get_VBR_q(lame) - lame_get_quality(lame)));
}

}  // namespace codec
