/*
 * Finds libmp3lame's own choices by asking it: a temporary instance takes the request, settles its
 * parameters and is read back, without encoding a sample. The order is fixed: settings first, then
 * lame_init_params, which fills in what was left open, then the getters. Each early return gives
 * nothing, and the instance is closed on all paths by its owner.
 */
#include "codec/lame_own_choice.h"

#include <lame/lame.h>

#include <cstdarg>
#include <memory>

#include "codec/encoder.h"
#include "codec/lame_initialisation.h"

namespace codec {
namespace {

struct LameCloser {
    void operator()(lame_global_flags* lame) const { lame_close(lame); }
};

void Silent(const char*, va_list) {}  // the module keeps no log

}  // namespace

std::optional<LameOwnChoice> ChooseAsLame(int32_t inputSampleRate, int32_t channelCount, int32_t mode, float vbrQuality,
                                          int32_t bitRate, int32_t outputSampleRate) {
    if ((channelCount != 1 && channelCount != 2) || inputSampleRate < kEncoderMinimumInputSampleRate ||
        inputSampleRate > kEncoderMaximumInputSampleRate || bitRate < 0 || outputSampleRate < 0)
        return std::nullopt;
    InitialiseLameOnce();
    const std::unique_ptr<lame_global_flags, LameCloser> lame(lame_init());
    if (!lame) return std::nullopt;
    lame_global_flags* flags = lame.get();
    lame_set_errorf(flags, Silent);
    lame_set_debugf(flags, Silent);
    lame_set_msgf(flags, Silent);
    lame_set_num_channels(flags, channelCount);
    lame_set_in_samplerate(flags, inputSampleRate);
    lame_set_out_samplerate(flags, outputSampleRate);
    switch (mode) {
        case kEncoderFixedBitRate:
            lame_set_VBR(flags, vbr_off);
            // LAME counts in kbit/s, so 128000 goes in as 128 and a remainder is dropped. At 0 the
            // setter is skipped, which leaves the choice to the library.
            if (bitRate > 0) lame_set_brate(flags, bitRate / 1000);
            break;
        case kEncoderVariableBitRate:
            lame_set_VBR(flags, vbr_default);
            lame_set_VBR_quality(flags, vbrQuality);
            break;
        case kEncoderAverageBitRate:
            lame_set_VBR(flags, vbr_abr);
            lame_set_VBR_mean_bitrate_kbps(flags, bitRate / 1000);
            break;
        default: return std::nullopt;
    }
    lame_set_bWriteVbrTag(flags, 0);
    if (lame_init_params(flags) < 0) return std::nullopt;
    LameOwnChoice choice;
    choice.outputSampleRate = lame_get_out_samplerate(flags);
    // Scaled back to bit/s, 128 becoming 128000; by quality neither line applies and the field
    // stays 0.
    if (mode == kEncoderFixedBitRate) choice.bitRate = lame_get_brate(flags) * 1000;
    if (mode == kEncoderAverageBitRate) choice.bitRate = lame_get_VBR_mean_bitrate_kbps(flags) * 1000;
    return choice;
}

}  // namespace codec
