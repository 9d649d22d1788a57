/*
 * Supplies tests with audio and the means to handle it: a directory that removes itself, shell
 * commands run quietly, whole files read and written, a tone WAV built byte by byte, and a
 * reference decode. The helpers chain by path: TempDir names a file, WriteToneWav fills it, Run
 * can hand it to an encoder, and ReferenceDecode turns an MP3 into interleaved floats.
 */
#pragma once
// Test-time audio: WAV sources written here, MP3 files made by the installed tools,
// and libmpg123's own decode of a file as the reference.
#include <mpg123.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testaudio {

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the name it chose over the X's, hence the writable string. When it fails,
        // path_ stays empty: File then gives names relative to the working directory and the
        // destructor removes nothing.
        std::string pattern = (std::filesystem::temp_directory_path() / "mp3import-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor, which would end the program.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // With two owners, the first to go would delete the directory under the other.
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
    // Least significant byte first, as WAV stores numbers: 44100 in four bytes is 44 AC 00 00.
    auto put = [&bytes](uint32_t value, int byteCount) {
        for (int i = 0; i < byteCount; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const uint32_t dataByteCount = static_cast<uint32_t>(frameCount * channels * 2);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // 36 bytes lie between this field and the samples: 4 of WAVE, 24 of the fmt chunk and 8 of the
    // data chunk's head. For 4410 stereo frames the field is 17640 + 36 = 17676.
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
    // The encoder's delay and padding thus stay in the samples, and the count is that of whole
    // frames.
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT, 0);
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK) {
            // Clears the accepted formats so that the next call leaves just one; the buffer can
            // then be read as floats throughout.
            mpg123_format_none(handle);
            mpg123_format(handle, rate, channels, MPG123_ENC_FLOAT_32);
            result.sampleRate = static_cast<int32_t>(rate);
            result.channels = channels;
            std::vector<unsigned char> buffer(1 << 16);
            for (;;) {
                size_t done = 0;
                const int status = mpg123_read(handle, buffer.data(), buffer.size(), &done);
                const float* samples = reinterpret_cast<const float*>(buffer.data());
                // Appended before the status is looked at, as a read that does not return
                // MPG123_OK can still carry samples. 65536 bytes hold up to 16384 floats.
                result.samples.insert(result.samples.end(), samples, samples + done / sizeof(float));
                if (status != MPG123_OK && status != MPG123_NEW_FORMAT) break;
            }
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return result;
}

}  // namespace testaudio
