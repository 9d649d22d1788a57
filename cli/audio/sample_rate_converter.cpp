#include "cli/audio/sample_rate_converter.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace cli {
namespace {

constexpr int64_t kSilenceBlockFrames = 4096;  // fed after the input until the filter has given out its tail

}  // namespace

std::unique_ptr<SampleRateConverter> SampleRateConverter::Create(int32_t channelCount, int32_t fromRate, int32_t toRate,
                                                                 std::string& error) {
    const double ratio = double(toRate) / double(fromRate);
    int status = 0;
    SRC_STATE* state = nullptr;
    // A ratio libsamplerate does not take leaves status at 0, and the message then ends without a
    // reason.
    if (src_is_valid_ratio(ratio)) state = src_new(SRC_SINC_MEDIUM_QUALITY, channelCount, &status);
    if (!state) {
        error = "cannot convert " + std::to_string(fromRate) + " Hz to " + std::to_string(toRate) + " Hz" +
                (status ? std::string(": ") + src_strerror(status) : std::string());
        return nullptr;
    }
    return std::unique_ptr<SampleRateConverter>(new SampleRateConverter(state, channelCount, fromRate, toRate));
}

SampleRateConverter::~SampleRateConverter() { src_delete(static_cast<SRC_STATE*>(state_)); }

bool SampleRateConverter::Process(const float* frames, int64_t frameCount, std::vector<float>& out,
                                  std::string& error) {
    const double ratio = double(toRate_) / double(fromRate_);
    const long outputCapacity = long(std::ceil(double(frameCount) * ratio)) + 1024;
    std::vector<float> block(size_t(outputCapacity) * size_t(channelCount_));
    SRC_DATA data{};
    // libsamplerate refuses an input pointer inside the output block even with no frames left to read, and
    // the end of the input may be exactly where the block was allocated: no input is no pointer.
    data.data_in = frameCount > 0 ? frames : nullptr;
    data.input_frames = long(frameCount);
    data.src_ratio = ratio;
    while (true) {
        data.data_out = block.data();
        data.output_frames = outputCapacity;
        if (const int status = src_process(static_cast<SRC_STATE*>(state_), &data)) {
            error = std::string("sample rate conversion failed: ") + src_strerror(status);
            return false;
        }
        out.insert(out.end(), block.data(), block.data() + data.output_frames_gen * channelCount_);
        framesOut_ += data.output_frames_gen;
        data.input_frames -= data.input_frames_used;
        data.data_in = data.input_frames > 0 ? data.data_in + data.input_frames_used * channelCount_ : nullptr;
        if (data.input_frames == 0 && data.output_frames_gen == 0) return true;
    }
}

bool SampleRateConverter::Convert(const float* frames, int64_t frameCount, bool last, std::vector<float>& out,
                                  std::string& error) {
    const size_t before = out.size();
    // The length is worked out from the running total, not block by block, so rounding errors do
    // not add up. 1000 frames from 44100 to 48000 Hz want (48000000 + 22050) / 44100 = 1088
    // frames.
    framesIn_ += frameCount;
    if (!Process(frames, frameCount, out, error)) return false;
    if (!last) return true;
    // The filter holds back its last frames until more input comes: silence pushes them out, and the output
    // ends at exactly the length the input's duration gives.
    const int64_t wanted = (framesIn_ * toRate_ + fromRate_ / 2) / fromRate_;
    // Silence goes straight to Process and so is not counted in framesIn_.
    const std::vector<float> silence(size_t(kSilenceBlockFrames) * size_t(channelCount_), 0.0f);
    while (framesOut_ < wanted) {
        if (!Process(silence.data(), kSilenceBlockFrames, out, error)) return false;
    }
    const int64_t surplus = framesOut_ - wanted;
    const size_t kept = out.size() - size_t(surplus) * size_t(channelCount_);
    // The surplus is cut from the end, and what `out` held before this call stays.
    out.resize(std::max(before, kept));
    framesOut_ = wanted;
    return true;
}

}  // namespace cli
