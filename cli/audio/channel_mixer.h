#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Turns interleaved frames of one channel count into another, as export --channels asks: any number into one
// by their mean (as lame -m m and ffmpeg -ac 1 mix), one into two by copying it; the same count passes as it is.
class ChannelMixer {
public:
    // None, with the reason, for a mix it does not know (several channels into two: their layout decides).
    static std::optional<ChannelMixer> Create(int32_t fromCount, int32_t toCount, std::string& error);

    int32_t ToCount() const { return toCount_; }
    // The `frameCount` frames as `ToCount()` channels: `frames` itself when nothing changes, else `out`.
    const float* Mix(const float* frames, int64_t frameCount, std::vector<float>& out) const;

private:
    ChannelMixer(int32_t fromCount, int32_t toCount) : fromCount_(fromCount), toCount_(toCount) {}

    int32_t fromCount_, toCount_;
};

}  // namespace cli
