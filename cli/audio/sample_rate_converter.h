#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cli {

// Converts interleaved float frames from the source's rate to the rate the
// export description asks for: the writer takes PCM at that rate. N frames in
// give exactly round(N x out / in) frames out, the filter's tail included.
class SampleRateConverter {
public:
    static std::unique_ptr<SampleRateConverter> Create(int32_t channelCount, int32_t fromRate, int32_t toRate,
                                                       std::string& error);
    ~SampleRateConverter();

    // Appends the converted frames of `frames` to `out`; `last` ends the input and flushes the filter.
    bool Convert(const float* frames, int64_t frameCount, bool last, std::vector<float>& out, std::string& error);

private:
    SampleRateConverter(void* state, int32_t channelCount, int32_t fromRate, int32_t toRate)
        : state_(state), channelCount_(channelCount), fromRate_(fromRate), toRate_(toRate) {}
    bool Process(const float* frames, int64_t frameCount, std::vector<float>& out, std::string& error);

    void* state_;
    int32_t channelCount_;
    int32_t fromRate_, toRate_;
    int64_t framesIn_ = 0, framesOut_ = 0;
};

}  // namespace cli
