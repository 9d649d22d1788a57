#pragma once
#include <mpg123.h>

#include <cstdint>
#include <vector>

// An independent decode of a whole stream with libmpg123, gapless trimming off: what the encoder's
// output looks like to a plain decoder.
namespace testdecode {

struct Decoded {
    bool ok = false;
    int32_t sampleRate = 0;
    int32_t channelCount = 0;
    std::vector<float> samples;  // interleaved
};

inline Decoded DecodeWithMpg123(const std::vector<uint8_t>& stream) {
    Decoded result;
    int error = MPG123_OK;
    mpg123_init();  // a no-op on current versions, required by old ones
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return result;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    if (mpg123_open_feed(handle) != MPG123_OK) {
        mpg123_delete(handle);
        return result;
    }
    mpg123_feed(handle, stream.data(), stream.size());
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        size_t done = 0;
        const int status = mpg123_read(handle, buffer.data(), buffer.size(), &done);
        const float* floats = reinterpret_cast<const float*>(buffer.data());
        result.samples.insert(result.samples.end(), floats, floats + done / sizeof(float));
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            result.sampleRate = static_cast<int32_t>(rate);
            result.channelCount = channels;
            continue;
        }
        if (status == MPG123_OK) continue;
        result.ok = status == MPG123_NEED_MORE || status == MPG123_DONE;
        break;
    }
    mpg123_delete(handle);
    return result;
}

}  // namespace testdecode
