/*
 * Wraps one libsamplerate state that resamples interleaved float frames block by block. The state
 * carries the filter's history from one Convert call to the next, so blocks must come in stream
 * order, with last set on the final one.
 */
#include "cli/sample_rate_converter.h"

#include <samplerate.h>

#include <cmath>

namespace cli {

std::unique_ptr<SampleRateConverter> SampleRateConverter::Create(int32_t channelCount, int32_t fromRate, int32_t toRate,
                                                                 std::string& error) {
    const double ratio = double(toRate) / double(fromRate);
    int status = 0;
    SRC_STATE* state = nullptr;
    // A ratio the library does not accept leaves state null and status 0, so the message below
    // then has no reason attached.
    if (src_is_valid_ratio(ratio)) state = src_new(SRC_SINC_MEDIUM_QUALITY, channelCount, &status);
    if (!state) {
        error = "cannot convert " + std::to_string(fromRate) + " Hz to " + std::to_string(toRate) + " Hz" +
                (status ? std::string(": ") + src_strerror(status) : std::string());
        return nullptr;
    }
    return std::unique_ptr<SampleRateConverter>(new SampleRateConverter(state, channelCount, ratio));
}

SampleRateConverter::~SampleRateConverter() { src_delete(static_cast<SRC_STATE*>(state_)); }

bool SampleRateConverter::Convert(const float* frames, int64_t frameCount, bool last, std::vector<float>& out,
                                  std::string& error) {
    // Room for the expected output plus a margin: 1000 frames from 44100 to 22050 Hz give 500 +
    // 1024 = 1524 frames. The margin also leaves room for a flush with no input frames.
    const long outputCapacity = long(std::ceil(double(frameCount) * ratio_)) + 1024;
    std::vector<float> block(size_t(outputCapacity) * size_t(channelCount_));
    SRC_DATA data{};
    data.data_in = frames;
    data.input_frames = long(frameCount);
    data.src_ratio = ratio_;
    data.end_of_input = last ? 1 : 0;
    while (true) {
        data.data_out = block.data();
        // Set anew each round, since block is reused from its start after its frames are appended
        // to out.
        data.output_frames = outputCapacity;
        if (const int status = src_process(static_cast<SRC_STATE*>(state_), &data)) {
            error = std::string("sample rate conversion failed: ") + src_strerror(status);
            return false;
        }
        // The library counts frames while the pointers move by samples, hence the channel count:
        // 100 stereo frames are 200 floats.
        out.insert(out.end(), block.data(), block.data() + data.output_frames_gen * channelCount_);
        data.data_in += data.input_frames_used * channelCount_;
        data.input_frames -= data.input_frames_used;
        // Done when the input is taken and, at the end, nothing more comes out.
        if (data.input_frames == 0 && (!last || data.output_frames_gen == 0)) return true;
    }
}

}  // namespace cli
