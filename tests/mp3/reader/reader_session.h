#pragma once
// A reader opened on bytes in memory, as the host drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "mp3/mp3_file_reader.h"
#include "tests/support/generated_audio.h"

namespace testreader {

struct ReaderSession {
    RefPtr<apphost::HostContext> context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    RefPtr<apphost::AttributeList> attributes = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    RefPtr<MP3FileReader> reader = RefPtr<MP3FileReader>::Adopt(new MP3FileReader(context.get()));
    int32_t openResult = -1;

    ReaderSession() = default;
    explicit ReaderSession(std::vector<uint8_t> bytes) { Open(std::move(bytes)); }

    int32_t Open(std::vector<uint8_t> bytes) {
        RefPtr<IHostStream> stream = RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(std::move(bytes)));
        return Open(stream.get());
    }
    int32_t Open(IHostStream* stream) {
        openResult = reader->Open(stream, attributes.get());
        return openResult;
    }
    int32_t Channels() const { return static_cast<int32_t>(attributes->Integer("AudioChannels").value_or(0)); }
    int64_t FrameCount() const { return attributes->Integer("MediaFrameCount").value_or(-1); }

    // Reads blocks until a short block, a long run of silence or `maxFrameCount` frames; the host cannot
    // tell the end otherwise (after it, blocks of zeros come). Silence after a seek is shorter.
    static constexpr size_t kSilenceAtTheEndFrameCount = 40000;
    std::vector<float> ReadAll(int32_t blockFrameCount = 4096, size_t maxFrameCount = 1u << 26) {
        const int32_t channels = std::max(Channels(), 1);
        std::vector<float> samples;
        std::vector<float> block(static_cast<size_t>(blockFrameCount * channels));
        size_t silentFrameCount = 0;
        while (samples.size() / static_cast<size_t>(channels) < maxFrameCount) {
            const int32_t got = reader->Read(block.data(), blockFrameCount);
            EXPECT_GE(got, 0);
            EXPECT_LE(got, blockFrameCount);
            samples.insert(samples.end(), block.begin(), block.begin() + got * channels);
            if (got < blockFrameCount) break;
            const bool silent = std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; });
            silentFrameCount = silent ? silentFrameCount + static_cast<size_t>(got) : 0;
            if (silentFrameCount >= kSilenceAtTheEndFrameCount) break;
        }
        return samples;
    }
};

inline std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes as from /dev/urandom, the same for a seed.
inline std::vector<uint8_t> Noise(size_t byteCount, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(byteCount);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// An ID3v2.3 tag of `bodyByteCount` zero bytes.
inline std::vector<uint8_t> ID3v2Tag(uint32_t bodyByteCount) {
    std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(static_cast<uint8_t>((bodyByteCount >> shift) & 0x7F));
    tag.resize(tag.size() + bodyByteCount, 0);
    return tag;
}

struct MadeFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// `command` run on a tone WAV of `frameCount` frames at `rate` and `channels`: every %in is the WAV, every %out
// the file to make, `name` in `dir`.
inline MadeFile MakeWithTool(const testaudio::TempDir& dir, const std::string& name, int32_t rate, int32_t channels,
                             int32_t frameCount, std::string command) {
    const std::string wav = dir.File(name + ".wav");
    testaudio::WriteToneWav(wav, rate, channels, frameCount);
    MadeFile file{dir.File(name), {}};
    std::remove(file.path.c_str());
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"%in", wav}, {"%out", file.path}}) {
        for (size_t at = command.find(key); at != std::string::npos; at = command.find(key, at + value.size()))
            command.replace(at, key.size(), value);
    }
    EXPECT_TRUE(testaudio::Run(command)) << command;
    file.bytes = testaudio::ReadFileBytes(file.path);
    return file;
}

// True when `samples` are `expected` followed by nothing but zeros (the blocks after the end).
inline ::testing::AssertionResult StartsWithThenSilence(const std::vector<float>& samples,
                                                        const std::vector<float>& expected) {
    if (samples.size() < expected.size())
        return ::testing::AssertionFailure() << samples.size() << " samples, expected " << expected.size();
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), samples.begin());
    if (mismatch.first != expected.end())
        return ::testing::AssertionFailure()
               << "differs at sample " << (mismatch.first - expected.begin()) << " of " << expected.size();
    if (!std::all_of(samples.begin() + static_cast<ptrdiff_t>(expected.size()), samples.end(),
                     [](float s) { return s == 0.0f; }))
        return ::testing::AssertionFailure() << "samples after the end are not silent";
    return ::testing::AssertionSuccess();
}

}  // namespace testreader
