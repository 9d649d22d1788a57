#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cli {

// Converts interleaved float frames from the source's rate to the rate the
// export description asks for: the writer takes PCM at that rate.
class SampleRateConverter {
public:
    static std::unique_ptr<SampleRateConverter> Create(int32_t channelCount, int32_t fromRate, int32_t toRate,
                                                       std::string& error);
    ~SampleRateConverter();

    // Appends the converted frames of `frames` to `out`; `last` flushes what the filter still holds.
    bool Convert(const float* frames, int64_t frameCount, bool last, std::vector<float>& out, std::string& error);

private:
    SampleRateConverter(void* state, int32_t channelCount, double ratio)
        : state_(state), channelCount_(channelCount), ratio_(ratio) {}
    void* state_;
    int32_t channelCount_;
    double ratio_;
};

}  // namespace cli
