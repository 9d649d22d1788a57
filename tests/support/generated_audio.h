#pragma once
// Test-time audio: WAV sources written here, MP3 files made by the installed tools,
// and libmpg123's own decode of a file as the reference.
#include <mpg123.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "codec/frame_header.h"
#include "codec/length_info_record.h"

namespace testaudio {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mp3import-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

private:
    std::string path_;
};

inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// 16-bit PCM: a tone per channel (440 Hz left, 660 Hz right) at half scale.
inline void WriteToneWav(const std::string& path, int32_t sampleRate, int32_t channels, int32_t frameCount) {
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint32_t value, int byteCount) {
        for (int i = 0; i < byteCount; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const uint32_t dataByteCount = static_cast<uint32_t>(frameCount * channels * 2);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataByteCount, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(sampleRate), 4);
    put(static_cast<uint32_t>(sampleRate * channels * 2), 4);
    put(static_cast<uint32_t>(channels * 2), 2);
    put(16, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put(dataByteCount, 4);
    for (int32_t frame = 0; frame < frameCount; ++frame)
        for (int32_t channel = 0; channel < channels; ++channel) {
            const double hz = channel == 0 ? 440.0 : 660.0;
            const double value = 0.5 * std::sin(2.0 * M_PI * hz * frame / sampleRate);
            put(static_cast<uint32_t>(static_cast<int16_t>(std::lround(value * 32767.0))), 2);
        }
    WriteFileBytes(path, bytes);
}

struct Decoded {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    std::vector<float> samples;
};

// libmpg123 on the whole file, gapless trimming off, float output at the first frame's format.
inline Decoded ReferenceDecode(const std::string& path) {
    Decoded result;
    mpg123_init();
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return result;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT, 0);
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK) {
            mpg123_format_none(handle);
            mpg123_format(handle, rate, channels, MPG123_ENC_FLOAT_32);
            result.sampleRate = static_cast<int32_t>(rate);
            result.channels = channels;
            std::vector<unsigned char> buffer(1 << 16);
            for (;;) {
                size_t done = 0;
                const int status = mpg123_read(handle, buffer.data(), buffer.size(), &done);
                const float* samples = reinterpret_cast<const float*>(buffer.data());
                result.samples.insert(result.samples.end(), samples, samples + done / sizeof(float));
                if (status != MPG123_OK && status != MPG123_NEW_FORMAT) break;
            }
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return result;
}

// The header frame the encoder layer writes in front of the audio: zero side information,
// an "Info" tag with frame and byte counts, 36 zero bytes, then the record.
inline std::vector<uint8_t> HeaderFrame(const std::vector<uint8_t>& stream, uint16_t delay, uint32_t length,
                                        uint32_t frameCount) {
    codec::FrameHeader header = *codec::ParseFrameHeader(stream.data(), stream.size());
    header.hasCrc = false;
    header.padded = false;
    // Room for the tag, the gap and the record, at the smallest bit rate that gives it.
    const int32_t needed =
        header.SideInfoEndOffset() + 16 + 36 + static_cast<int32_t>(codec::kLengthInfoRecordByteCount);
    while (header.FrameByteCount() < needed && header.bitRateIndex < 14) ++header.bitRateIndex;
    std::vector<uint8_t> frame(static_cast<size_t>(header.FrameByteCount()), 0);
    const auto headerBytes = header.Encode();
    std::copy(headerBytes.begin(), headerBytes.end(), frame.begin());
    uint8_t* tag = frame.data() + header.SideInfoEndOffset();
    std::memcpy(tag, "Info", 4);
    tag[7] = 3;
    const uint32_t byteCount = static_cast<uint32_t>(frame.size() + stream.size());
    for (int i = 0; i < 4; ++i) {
        tag[8 + i] = static_cast<uint8_t>(frameCount >> (24 - 8 * i));
        tag[12 + i] = static_cast<uint8_t>(byteCount >> (24 - 8 * i));
    }
    const codec::LengthInfoBytes record = codec::BuildLengthInfoRecord(delay, length);
    std::copy(record.begin(), record.end(), tag + 16 + 36);
    return frame;
}

// Frames of a stream that starts with a frame and has nothing between its frames.
inline uint32_t CountFrames(const std::vector<uint8_t>& audio) {
    uint32_t frameCount = 0;
    for (size_t position = 0; position + 4 <= audio.size(); ++frameCount) {
        const auto header = codec::ParseFrameHeader(audio.data() + position, audio.size() - position);
        if (!header || header->FrameByteCount() == 0) break;
        position += static_cast<size_t>(header->FrameByteCount());
    }
    return frameCount;
}

// A stream as this module's writer makes it: the header frame with the record, then the audio.
inline std::vector<uint8_t> WithHeaderFrame(const std::vector<uint8_t>& audio, uint16_t delay, uint32_t length,
                                            std::optional<uint32_t> infoFrameCount = std::nullopt) {
    std::vector<uint8_t> bytes = HeaderFrame(audio, delay, length, infoFrameCount.value_or(CountFrames(audio)));
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    return bytes;
}

}  // namespace testaudio
