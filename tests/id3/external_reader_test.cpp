// A tag this module writes, read back by independent tools (FFmpeg's ffprobe, id3v2).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "apphost/file_stream.h"
#include "id3/id3_tag.h"
#include "tests/support/tools.h"

namespace {

constexpr int kFrameCount = 20;
constexpr size_t kFrameBytes = 417;  // MPEG-1 Layer III, 128 kbit/s, 44100 Hz, no padding

// Each test gets a fresh file of 20 silent frames (8340 bytes) with the tag written behind them,
// since ID3v1 readers look in the last 128 bytes of a file.
class ExternalReader : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/id3_external_XXXXXX.mp3";
        // The 4 is the length of ".mp3", which mkstemps has to leave alone while it fills in the
        // X's before it.
        const int descriptor = mkstemps(pattern, 4);
        ASSERT_GE(descriptor, 0);
        close(descriptor);
        path_ = pattern;

        std::string error;
        auto stream = apphost::FileStream::Open(path_, apphost::FileStream::Mode::kCreate, error);
        ASSERT_TRUE(stream) << error;
        // Frames of silence: a header and all-zero side information and data.
        std::string frame(kFrameBytes, '\0');
        // The fourth header byte stays zero like the rest of the frame, which makes the header FF
        // FB 90 00.
        frame[0] = '\xFF';
        frame[1] = '\xFB';
        frame[2] = '\x90';
        for (int i = 0; i < kFrameCount; ++i)
            ASSERT_EQ(stream->Write(frame.data(), static_cast<int32_t>(frame.size()), nullptr), kResultOk);

        ID3Tag tag(nullptr);
        tag.Title().Assign16(u"Written Title");
        tag.Artist().Assign16(u"Some Artist");
        tag.Album().Assign8("An Album");
        tag.Comment().Assign16(u"A comment");
        tag.SetYear(1999);
        tag.SetTrack(7);
        // Genre 17 in the ID3v1 list is Rock, the text both tools are expected to print.
        tag.SetGenre(17);
        ASSERT_TRUE(tag.WriteV1Tag(stream.get(), 1));
    }
    void TearDown() override {
        if (!path_.empty()) std::remove(path_.c_str());
    }

    std::string path_;
};

TEST_F(ExternalReader, FfprobeReadsEveryField) {
    if (!testtools::HaveTool("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed (scripts/install-deps.sh installs it)";
    const std::string output = testtools::CommandOutput(
        "ffprobe -v error -show_entries format_tags -of default=noprint_wrappers=1 '" + path_ + "'");
    std::map<std::string, std::string> tags;
    size_t start = 0;
    // A last line without a newline runs to the end of the output; start then passes its size and
    // the loop ends.
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        // For TAG:title=Written Title the first equals sign is at 9, so the key is the 5
        // characters from 4 on and the value starts at 10.
        const size_t equals = line.find('=');
        if (line.rfind("TAG:", 0) == 0 && equals != std::string::npos)
            tags[line.substr(4, equals - 4)] = line.substr(equals + 1);
        start = end + 1;
    }
    // A field that ffprobe did not print reads as an empty text from the map, so its check fails
    // on its own line.
    EXPECT_EQ(tags["title"], "Written Title") << output;
    EXPECT_EQ(tags["artist"], "Some Artist");
    EXPECT_EQ(tags["album"], "An Album");
    EXPECT_EQ(tags["date"], "1999");
    EXPECT_EQ(tags["comment"], "A comment");
    EXPECT_EQ(tags["track"], "7");
    EXPECT_EQ(tags["genre"], "Rock");
}

TEST_F(ExternalReader, Id3v2ReadsEveryField) {
    if (!testtools::HaveTool("id3v2")) GTEST_SKIP() << "id3v2 is not installed (scripts/install-deps.sh installs it)";
    const std::string output = testtools::CommandOutput("id3v2 -l '" + path_ + "'");
    // Searched for as pieces, with labels and spaces as id3v2 prints them, so the order of the
    // fields does not matter.
    for (const char* expected : {"Title  : Written Title", "Artist: Some Artist", "Album  : An Album", "Year: 1999",
                                 "Genre: Rock (17)", "Comment: A comment", "Track: 7"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
}

}  // namespace
