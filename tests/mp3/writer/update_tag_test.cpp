/*
 * Runs the writer's UpdateTag over four MP3 streams, two exported by the writer and two made by
 * the lame tool, one of each pair ending in a 128-byte ID3v1 tag. The fixture builds the streams
 * afresh before each test. The tests then pass them through one helper, which calls UpdateTag on
 * an in-memory stream and hands back the result code and the bytes left there. Comparing those
 * bytes with the source shows whether the tag is right and the audio in front of it unchanged.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apphost/faulty_stream.h"
#include "tests/support/test_signal.h"
#include "tests/support/tools.h"
#include "tests/support/writer_harness.h"

namespace {

// An ID3v1 tag has a fixed size and sits at the very end: "TAG" in its first 3 bytes, then a title
// field of 30.
constexpr size_t kTagByteCount = 128;

struct Source {
    std::string name;
    std::vector<uint8_t> bytes;
    // Set by hand for each stream; the tests subtract the tag's 128 bytes on its word, so SetUp
    // checks it against the bytes.
    bool tagged;
};

bool EndsWithTag(const std::vector<uint8_t>& bytes) {
    // The size is compared first, so a stream shorter than a tag counts as untagged and nothing in
    // front of the buffer is read.
    return bytes.size() >= kTagByteCount && std::memcmp(bytes.data() + bytes.size() - kTagByteCount, "TAG", 3) == 0;
}

std::string TitleOf(const std::vector<uint8_t>& bytes) {
    if (!EndsWithTag(bytes)) return {};
    const char* field = reinterpret_cast<const char*>(bytes.data() + bytes.size() - kTagByteCount + 3);
    // A title of 30 characters fills the field and has no terminating zero, so the length search
    // stops at 30; "New Title" ends after 9.
    return std::string(field, strnlen(field, 30));
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return {std::istreambuf_iterator<char>(in), {}};
}

class UpdateTagTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mp3-update-tag-XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        harness::HostFixture host;
        harness::ExportSettings plain;
        const std::vector<float> samples = testsignal::Make(22050, 2, 44100);
        // Must stay the first entry: a later test takes sources_[0] as an untagged stream.
        sources_.push_back({"ours", harness::ExportSamples(host, plain, samples).bytes, false});
        harness::ExportSettings tagged;
        tagged.addTag = 1;
        tagged.title = "Old Title";
        sources_.push_back({"ours, tagged", harness::ExportSamples(host, tagged, samples).bytes, true});
        // Streams of another encoder, with its own Info and encoder tags.
        const std::string wav = (directory_ / "tone.wav").string();
        const std::string commands[] = {
            "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.5 sine 440 >/dev/null 2>&1",
            "lame --quiet -b 128 '" + wav + "' '" + (directory_ / "lame.mp3").string() + "' >/dev/null 2>&1",
            "lame --quiet -b 96 --id3v1-only --tt 'Old Title' '" + wav + "' '" +
                (directory_ / "lame-tagged.mp3").string() + "' >/dev/null 2>&1",
        };
        // The order matters, since both lame commands read the file sox writes. A skip here skips
        // the whole test, also for the two streams that need no tool.
        for (const std::string& command : commands)
            if (std::system(command.c_str()) != 0) GTEST_SKIP() << "sox and lame are needed: " << command;
        sources_.push_back({"lame", ReadFile(directory_ / "lame.mp3"), false});
        sources_.push_back({"lame, tagged", ReadFile(directory_ / "lame-tagged.mp3"), true});
        for (const Source& s : sources_) ASSERT_EQ(EndsWithTag(s.bytes), s.tagged) << s.name;
    }
    void TearDown() override {
        // Runs after a skipped or failed SetUp too; the path is still empty if the directory could
        // not be made.
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }

    // The faulty stream wraps the memory stream, and the result is read from the memory stream
    // underneath, so it shows what really arrived whatever the code says.
    int32_t Update(const std::vector<uint8_t>& bytes, IAttributeList* attributes, std::vector<uint8_t>& result,
                   apphost::FaultyStream** faultyOut = nullptr, void (*arm)(apphost::FaultyStream&) = nullptr) {
        harness::HostFixture host;
        auto memory = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream(bytes));
        auto faulty =
            RefPtr<apphost::FaultyStream>::Adopt(new apphost::FaultyStream(RefPtr<IHostStream>::Retain(memory.get())));
        // Armed before UpdateTag runs, so that even its first read, write or seek can fail.
        if (arm) arm(*faulty.get());
        RefPtr<MP3FileWriter> writer = host.NewWriter();
        const int32_t code = writer->UpdateTag(faulty.get(), attributes);
        result = memory->Bytes();
        // Checked while the writer is still alive: the local pointer must be the only reference
        // left once UpdateTag returns.
        EXPECT_EQ(faulty->RefCount(), 1) << "the stream is not kept";
        return code;
    }

    std::filesystem::path directory_;
    std::vector<Source> sources_;
};

// A null title or an empty optional leaves the key out of the list, which is a different case from
// a key set to 0. The tag flag comes as a whole attribute value so that a test can give it the
// wrong type.
RefPtr<apphost::AttributeList> Attributes(const char* title, std::optional<int64_t> exportFlag,
                                          std::optional<AttributeValue> addTag) {
    auto list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
    if (title) {
        const AttributeValue value = MakeText8Attribute(title);
        list->SetValue("MediaTrackTitle", &value, 0);
    }
    if (exportFlag) {
        const AttributeValue value = MakeIntegerAttribute(*exportFlag);
        list->SetValue("MP3 Export", &value, 0);
    }
    if (addTag) list->SetValue("Add ID3v1 Tag", &*addTag, 0);
    return list;
}

TEST_F(UpdateTagTest, ReplacesATagAtTheEndOrAppendsOneAndLeavesTheFramesAlone) {
    for (const Source& source : sources_) {
        SCOPED_TRACE(source.name);
        std::vector<uint8_t> updated;
        EXPECT_EQ(Update(source.bytes, Attributes("New Title", std::nullopt, std::nullopt).get(), updated), 0);
        // With 1000 bytes of frames, a tagged source has 1128 bytes and an untagged one 1000; both
        // must end up at 1128.
        const size_t framesByteCount = source.bytes.size() - (source.tagged ? kTagByteCount : 0);
        ASSERT_EQ(updated.size(), framesByteCount + kTagByteCount);
        EXPECT_TRUE(std::equal(source.bytes.begin(),
                               source.bytes.begin() + static_cast<std::ptrdiff_t>(framesByteCount), updated.begin()));
        EXPECT_EQ(TitleOf(updated), "New Title");

        // Seen by an independent tool.
        const std::filesystem::path file = directory_ / "updated.mp3";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before id3v2 opens it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(updated.data()), static_cast<std::streamsize>(updated.size()));
        const std::string listing = testtools::CommandOutput("id3v2 -l '" + file.string() + "' 2>/dev/null");
        EXPECT_NE(listing.find("Title  : New Title"), std::string::npos) << listing;
    }
}

TEST_F(UpdateTagTest, LeavesTheStreamAsItIsWhenThereIsNothingToWrite) {
    struct Case {
        const char* what;
        RefPtr<apphost::AttributeList> attributes;
        int32_t result;
    };
    // An export that declines the tag is a success, 0, although a title is there; having no media
    // attributes to write gives 1, even when the tag is asked for.
    const Case cases[] = {
        {"an export that asked for no tag", Attributes("T", 1, MakeIntegerAttribute(0)), 0},
        {"an export whose tag flag is no integer", Attributes("T", 1, MakeFloatAttribute(1.0)), 0},
        {"no media attributes", Attributes(nullptr, std::nullopt, std::nullopt), 1},
        {"no media attributes, tag asked", Attributes(nullptr, 1, MakeIntegerAttribute(1)), 1},
        {"no list", nullptr, 1},
    };
    for (const Source& source : sources_)
        for (const Case& c : cases) {
            SCOPED_TRACE(source.name + ": " + c.what);
            std::vector<uint8_t> updated;
            EXPECT_EQ(Update(source.bytes, c.attributes.get(), updated), c.result);
            EXPECT_EQ(updated, source.bytes);
        }
    // Without "MP3 Export" the tag flag does not matter, and a flag other than 0 lets an export's tag through.
    std::vector<uint8_t> updated;
    // The source has no tag, so a title read back can only come from this call.
    EXPECT_EQ(Update(sources_[0].bytes, Attributes("T", std::nullopt, MakeIntegerAttribute(0)).get(), updated), 0);
    EXPECT_EQ(TitleOf(updated), "T");
    EXPECT_EQ(Update(sources_[0].bytes, Attributes("T", 1, MakeIntegerAttribute(3)).get(), updated), 0);
    EXPECT_EQ(TitleOf(updated), "T");
}

TEST_F(UpdateTagTest, AFailingStreamGivesResultOneAndNeverHarmsTheFrames) {
    using Arm = void (*)(apphost::FaultyStream&);
    // One fault per entry, by kind and by which call it hits. The trace prints the index, so a
    // failure's number is the position in this array.
    const Arm arms[] = {
        [](apphost::FaultyStream& s) { s.FailWrite(1); },   [](apphost::FaultyStream& s) { s.ShortenWrite(1); },
        [](apphost::FaultyStream& s) { s.FailSeek(1); },    [](apphost::FaultyStream& s) { s.FailSeek(2); },
        [](apphost::FaultyStream& s) { s.FailSeek(3); },    [](apphost::FaultyStream& s) { s.FailRead(1); },
        [](apphost::FaultyStream& s) { s.ShortenRead(1); },
    };
    for (const Source& source : sources_)
        for (size_t i = 0; i < std::size(arms); ++i) {
            SCOPED_TRACE(source.name + ", fault " + std::to_string(i));
            std::vector<uint8_t> updated;
            const int32_t code = Update(source.bytes, Attributes("New Title", std::nullopt, std::nullopt).get(),
                                        updated, nullptr, arms[i]);
            const size_t framesByteCount = source.bytes.size() - (source.tagged ? kTagByteCount : 0);
            // Has to stop the test when it fails: the comparison below reads this many bytes from
            // the result without checking its end.
            ASSERT_GE(updated.size(), framesByteCount);
            EXPECT_TRUE(std::equal(source.bytes.begin(),
                                   source.bytes.begin() + static_cast<std::ptrdiff_t>(framesByteCount),
                                   updated.begin()));
            if (code == 0) {
                // A probe that fails reads as no tag, so an old tag may stay in front of the new one.
                EXPECT_GE(updated.size(), framesByteCount + kTagByteCount);
                // TitleOf looks at the last 128 bytes only, so with two tags, 1256 bytes for 1000
                // of frames, it still has to find the new one.
                EXPECT_EQ(TitleOf(updated), "New Title");
            } else {
                // After a failure only the frames are checked, since part of a tag may be left
                // behind them.
                EXPECT_EQ(code, 1);
            }
        }
}

}  // namespace
