#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/frame_header.h"
#include "codec/lame_tag.h"
#include "tests/support/tools.h"

// The tags that lame and FFmpeg write, made at test time: found, and their delay and padding give back
// the source's length.
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The first frame after an ID3v2 tag, which FFmpeg writes in front.
size_t AudioStart(const std::vector<uint8_t>& file) {
    if (file.size() < 10 || file[0] != 'I' || file[1] != 'D' || file[2] != '3') return 0;
    return 10 + (size_t{file[6]} << 21 | size_t{file[7]} << 14 | size_t{file[8]} << 7 | file[9]);
}

TEST(LameTagToolsTest, FindsWhatLameAndFfmpegWriteWithTheirDelayAndPadding) {
    for (const char* tool : {"sox", "lame", "ffmpeg"})
        if (!testtools::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    char pattern[] = "/tmp/mp3-lametag-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path directory = pattern;
    struct Case {
        const char* what;
        int sampleRate;
        int channelCount;
        const char* encode;  // IN and OUT stand for the files
        const char* versionPrefix;
    };
    const Case cases[] = {
        {"lame CBR stereo", 44100, 2, "lame --quiet -b 128 IN OUT", "LAME"},
        {"lame CBR mono MPEG-2", 22050, 1, "lame --quiet -b 64 IN OUT", "LAME"},
        {"lame VBR stereo", 48000, 2, "lame --quiet -V 2 IN OUT", "LAME"},
        {"lame ABR mono", 32000, 1, "lame --quiet --abr 96 IN OUT", "LAME"},
        {"ffmpeg stereo", 44100, 2, "ffmpeg -nostdin -v error -y -i IN -c:a libmp3lame -b:a 128k OUT", "Lav"},
        // FFmpeg's writer takes the tag CRC over 190 bytes, which in a mono frame hold the field itself.
        {"ffmpeg mono", 44100, 1, "ffmpeg -nostdin -v error -y -i IN -c:a libmp3lame -b:a 64k OUT", "Lav"},
    };
    const int64_t frameCount = 30011;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path wav = directory / "source.wav";
        const std::filesystem::path mp3 = directory / "encoded.mp3";
        std::filesystem::remove(mp3);
        // The rate goes to the null input too, so that the length in samples is counted at it.
        const std::string rate = std::to_string(c.sampleRate);
        const std::string make = "sox -r " + rate + " -n -r " + rate + " -c " + std::to_string(c.channelCount) +
                                 " -b 16 '" + wav.string() + "' synth " + std::to_string(frameCount) + "s sine 440";
        ASSERT_EQ(std::system(make.c_str()), 0);
        std::string encode = c.encode;
        encode.replace(encode.find("IN"), 2, "'" + wav.string() + "'");
        encode.replace(encode.find("OUT"), 3, "'" + mp3.string() + "'");
        ASSERT_EQ(std::system(encode.c_str()), 0);

        const std::vector<uint8_t> file = ReadFile(mp3);
        const size_t start = AudioStart(file);
        ASSERT_LT(start + 4, file.size());
        const auto header = codec::ParseFrameHeader(file.data() + start, file.size() - start);
        ASSERT_TRUE(header);
        const auto found = codec::FindLameTag(*header, file.data() + start, static_cast<int32_t>(file.size() - start));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->tag.encoderVersion.rfind(c.versionPrefix, 0), 0u) << found->tag.encoderVersion;
        ASSERT_TRUE(found->frameCount);
        EXPECT_EQ(int64_t{*found->frameCount} * header->SamplesPerFrame() - found->tag.encoderDelay -
                      found->tag.encoderPadding,
                  frameCount);
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
