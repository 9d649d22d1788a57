/*
 * Settles at creation which channel changes are possible, so mixing needs no error path: equal
 * counts hand the input pointer back, several into one are averaged, one is repeated into several.
 */
#include "cli/audio/channel_mixer.h"

namespace cli {

std::optional<ChannelMixer> ChannelMixer::Create(int32_t fromCount, int32_t toCount, std::string& error) {
    if (fromCount < 1 || toCount < 1) {
        error = "no channels to mix";
        return std::nullopt;
    }
    if (fromCount != toCount && toCount != 1 && fromCount != 1) {
        error = "cannot mix " + std::to_string(fromCount) + " channels into " + std::to_string(toCount) +
                " (--channels 1 mixes any number into one)";
        return std::nullopt;
    }
    return ChannelMixer(fromCount, toCount);
}

const float* ChannelMixer::Mix(const float* frames, int64_t frameCount, std::vector<float>& out) const {
    if (fromCount_ == toCount_) return frames;
    out.resize(size_t(frameCount) * size_t(toCount_));
    if (toCount_ == 1) {
        // With 2 channels the scale is 0.5, so the frame (0.8, 0.4) becomes 0.6; a mean cannot go
        // beyond the loudest channel.
        const float scale = 1.0f / float(fromCount_);
        for (int64_t f = 0; f < frameCount; ++f) {
            float sum = 0.0f;
            for (int32_t c = 0; c < fromCount_; ++c) sum += frames[f * fromCount_ + c];
            out[size_t(f)] = sum * scale;
        }
    } else {
        // Create lets just a single source channel get here, so frames[f] is the whole frame.
        for (int64_t f = 0; f < frameCount; ++f)
            for (int32_t c = 0; c < toCount_; ++c) out[size_t(f * toCount_ + c)] = frames[f];
    }
    return out.data();
}

}  // namespace cli
