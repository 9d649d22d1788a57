// Decoding ahead on workers delivers what the one decoder delivers: the same samples, bit for bit, in reads
// of the same counts, after the same seeks, whatever the thread count and the host's block size.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "apphost/faulty_stream.h"
#include "reader_session.h"
#include "tests/support/generated_audio.h"

namespace {

using testaudio::TempDir;
using testreader::ReaderSession;

// Plays the same reads and seeks on the same bytes with one decoder and with various thread
// counts, and compares the runs by hash. Import() sets the keys, opens a session, carries out the
// steps, reads on to the end and returns a Transcript; ExpectLikeOneDecoder() does this for each
// of Patterns(), taking the run without the thread key as reference. The tests apply it to freshly
// made files and to damaged ones from the corpus. Others call Import() with a starter that fails,
// count the threads of the process, or give the key a wrong type. The keys must be in the
// attribute list before Open.
constexpr const char* kThreadsKey = "Harwendale MP3 Decoder Threads";
constexpr const char* kGaplessKey = "Harwendale MP3 Gapless Import";

// Threads of this process, as the system lists them.
int32_t ThreadCount() {
    // Includes the calling thread, so the tests compare with a count taken beforehand. -1 means
    // that the list could not be opened.
    int32_t count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}

// Takes the running hash and returns the next one, so calls can be chained and the order of the
// data counts. The unsigned multiplication wraps around by definition.
uint64_t Hash(uint64_t hash, const void* bytes, size_t byteCount) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < byteCount; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// What a host sees of one import: every read's count and the samples, hashed in order.
struct Transcript {
    // A transcript that is still in this state has frame count 0, which is how a failed open
    // shows.
    uint64_t hash = 14695981039346656037ull;
    int64_t frameCount = 0;
    bool operator==(const Transcript& other) const { return hash == other.hash && frameCount == other.frameCount; }
};
void PrintTo(const Transcript& t, std::ostream* os) { *os << t.frameCount << " frames, hash " << t.hash; }

// A host's reads and seeks: a negative step seeks to the frame -step - 1, a positive one reads that many frames.
using Steps = std::vector<int64_t>;

struct ReadPattern {
    const char* name;
    // The last positive step sets the block size for the rest: {4096, -300'001, 1000} ends in
    // blocks of 1000.
    Steps steps;  // then reads of the last block size to the end
};

Transcript Import(const std::vector<uint8_t>& bytes, std::optional<int64_t> threads, bool gapless, const Steps& steps,
                  ThreadStarter starter = StartThread) {
    ReaderSession session;
    // Replaces the session's default reader, because the thread starter can only be handed in at
    // construction here.
    session.reader = RefPtr<MP3FileReader>::Adopt(new MP3FileReader(session.context.get(), std::move(starter)));
    if (threads) {
        const AttributeValue value = MakeIntegerAttribute(*threads);
        session.attributes->SetValue(kThreadsKey, &value, 0);
    }
    if (gapless) {
        const AttributeValue value = MakeIntegerAttribute(1);
        session.attributes->SetValue(kGaplessKey, &value, 0);
    }
    Transcript transcript;
    // Two failed opens would compare equal, so ExpectLikeOneDecoder() first checks that its
    // reference has frames.
    if (session.Open(bytes) != 0) return transcript;
    const int32_t channels = session.Channels();
    const int64_t streamFrameCount = session.FrameCount();
    int32_t block = 1000;
    std::vector<float> buffer;
    const auto read = [&](int32_t frameCount) {
        // Filled with -1 so that samples which Read counts but does not write end up in the hash
        // as a wrong value, not as leftovers of the previous block.
        buffer.assign(static_cast<size_t>(frameCount * channels), -1.0f);
        const int32_t got = session.reader->Read(buffer.data(), frameCount);
        // The count goes in ahead of the samples, so the same audio split into other read sizes
        // gives another hash.
        transcript.hash = Hash(transcript.hash, &got, sizeof got);
        transcript.hash = Hash(transcript.hash, buffer.data(), static_cast<size_t>(got * channels) * sizeof(float));
        transcript.frameCount += got;
        return got;
    };
    for (const int64_t step : steps) {
        if (step < 0) {
            // The offset of one makes frame 0 reachable: -1 seeks to 0 and -200'001 to 200000. The
            // position that Seek returns is hashed too.
            const int64_t position = session.reader->Seek(-step - 1);
            transcript.hash = Hash(transcript.hash, &position, sizeof position);
        } else {
            block = static_cast<int32_t>(step);
            read(block);
        }
    }
    // Past the end come blocks of silence: a few of them show the end is the same.
    for (int64_t left = streamFrameCount + 20 * block; left > 0; left -= block)
        if (read(block) < block) break;
    return transcript;
}

// Block sizes decide where reads cut across decoded frames: 1153 is one more than the 1152 samples
// of an MPEG-1 Layer III frame, so the cut moves on by one with each read. Blocks1 takes single
// frames first and then goes on in threes.
const std::vector<ReadPattern>& Patterns() {
    // The seek to frame 100000000 lies far beyond the made files, so the runs must agree on the
    // returned position as well. In SeeksAround, 400000 is inside 20 s at 44100 (882000 frames)
    // but past the end of 20 s at 16000 (320000).
    static const std::vector<ReadPattern> patterns = {
        {"Blocks4096", {4096}},
        {"Blocks1", {1, 1, 1, 1, 3}},
        {"Blocks1153", {1153}},
        {"GrowingBlocks", {7, 100, 1152, 30000, 200000}},
        {"SeeksAround", {500, -200'001, 3000, -1, 777, -50'001, 4096, -30'001, 10, -400'001, 1500}},
        {"SeekBeforeReading", {-90'001, 2000}},
        {"SeekPastTheEnd", {2000, -100'000'001, 100, -5'001, 2000}},
    };
    return patterns;
}

void ExpectLikeOneDecoder(const std::vector<uint8_t>& bytes, bool gapless,
                          const std::vector<int64_t>& threadCounts = {1, 2, 3, 8, 15, 64, 0}) {
    for (const ReadPattern& pattern : Patterns()) {
        SCOPED_TRACE(pattern.name);
        // Each pattern needs its own reference, since read counts and seek positions are part of
        // the hash.
        const Transcript reference = Import(bytes, std::nullopt, gapless, pattern.steps);
        ASSERT_GT(reference.frameCount, 0);
        for (const int64_t threads : threadCounts) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(Import(bytes, threads, gapless, pattern.steps), reference);
        }
    }
}

struct MadeCase {
    const char* name;
    int32_t rate;
    int32_t channels;
    int32_t seconds;
    const char* command;  // %in the tone WAV, %out the MP3
};
void PrintTo(const MadeCase& c, std::ostream* os) { *os << c.name; }

class ParallelDecodingTest : public testing::TestWithParam<MadeCase> {};

TEST_P(ParallelDecodingTest, DeliversWhatOneDecoderDelivers) {
    const MadeCase& c = GetParam();
    TempDir dir;
    const auto made = testreader::MakeWithTool(dir, "made.mp3", c.rate, c.channels, c.seconds * c.rate, c.command);
    // MakeWithTool reports a failed command without ending the test, so the empty file is stopped
    // here.
    ASSERT_FALSE(made.bytes.empty());
    for (const bool gapless : {false, true}) {
        SCOPED_TRACE(gapless ? "trimmed by its LAME tag" : "as decoded");
        ExpectLikeOneDecoder(made.bytes, gapless);
    }
}

// The last argument turns the case name into the test's suffix; googletest requires these names to
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Made, ParallelDecodingTest,
    testing::Values(MadeCase{"LameCbr", 44100, 2, 20, "lame --quiet -b 128 %in %out"},
                    MadeCase{"LameVbr", 44100, 2, 20, "lame --quiet -V 2 %in %out"},
                    MadeCase{"LameResampledTo16k", 44100, 2, 20, "lame --quiet --resample 16 -b 48 %in %out"},
                    MadeCase{"LameMpeg25Mono", 11025, 1, 30, "lame --quiet -V 6 -m m %in %out"},
                    MadeCase{"FfmpegCbr", 48000, 2, 20, "ffmpeg -v quiet -i %in -c:a libmp3lame -b:a 192k %out"},
                    MadeCase{"FfmpegVbr", 44100, 1, 20, "ffmpeg -v quiet -i %in -c:a libmp3lame -q:a 4 %out"}),
    [](const testing::TestParamInfo<MadeCase>& testCase) { return std::string(testCase.param.name); });

// Streams the library rejects frames of (it skips their synthesis, and the frames after them come out in
// another phase than a jump gives) and one whose rate changes mid-way: the reading goes on with one decoder.
TEST(ParallelDecodingCorpusTest, DamagedStreamsAsOneDecoderDecodesThem) {
    for (const char* name : {"minimp3_compl-sideinfo-size.mp3", "minimp3_compl-sideinfo-blocktype.mp3",
                             "minimp3_compl-sideinfo-bigvalues.mp3", "minimp3_he_44_48khz.mp3", "iso_l3-compl.mp3"}) {
        SCOPED_TRACE(name);
        const auto bytes = testaudio::ReadFileBytes((std::filesystem::path(MP3_CORPUS_DIR) / "files" / name).string());
        ASSERT_FALSE(bytes.empty());
        // Runs fewer thread counts than the default list, and without the gapless key.
        ExpectLikeOneDecoder(bytes, false, {1, 2, 15, 64});
    }
}

TEST(ParallelDecodingThreadsTest, WorkersRunOnlyWhenAskedAndWhileTheyDecode) {
    TempDir dir;
    const auto made = testreader::MakeWithTool(dir, "made.mp3", 44100, 2, 30 * 44100, "lame --quiet -b 128 %in %out");
    // Taken after the encoder has run and before any reader exists, so every later difference
    // comes from the session.
    const int32_t before = ThreadCount();
    // Pairs the key's value with the number of extra threads expected while reading: no key and -3
    // give none, 1 gives one worker beside the host's thread, 4 gives four.
    for (const auto& [threads, extra] :
         std::vector<std::pair<std::optional<int64_t>, int32_t>>{{std::nullopt, 0}, {1, 1}, {4, 4}, {-3, 0}}) {
        SCOPED_TRACE(threads ? std::to_string(*threads) : "no key");
        ReaderSession session;
        if (threads) {
            const AttributeValue value = MakeIntegerAttribute(*threads);
            session.attributes->SetValue(kThreadsKey, &value, 0);
        }
        ASSERT_EQ(session.Open(made.bytes), 0);
        EXPECT_EQ(ThreadCount(), before) << "opening starts none";
        std::vector<float> block(2 * 4096);
        ASSERT_EQ(session.reader->Read(block.data(), 4096), 4096);
        EXPECT_EQ(ThreadCount(), before + extra) << "while reading";
        session.ReadAll(4096);
        // The count is taken straight after the last read, so the workers must have ended by then
        // and not merely been told to stop.
        EXPECT_EQ(ThreadCount(), before) << "at the end";
        if (threads) {
            // Reading had reached the end and the workers were gone; a seek back followed by a
            // read has to bring them up again.
            ASSERT_EQ(session.reader->Seek(44100), 44100);
            ASSERT_EQ(session.reader->Read(block.data(), 4096), 4096);
            EXPECT_EQ(ThreadCount(), before + extra) << "after a seek";
            // Close must wait for the workers, as the next line counts without any delay.
            session.reader->Close();
            EXPECT_EQ(ThreadCount(), before) << "closed";
        }
    }
    {
        ReaderSession tooShort;  // a second of audio makes no two stretches
        const auto second = testreader::MakeWithTool(dir, "short.mp3", 44100, 2, 44100, "lame --quiet %in %out");
        const AttributeValue value = MakeIntegerAttribute(8);
        tooShort.attributes->SetValue(kThreadsKey, &value, 0);
        ASSERT_EQ(tooShort.Open(second.bytes), 0);
        std::vector<float> block(2 * 1000);
        ASSERT_EQ(tooShort.reader->Read(block.data(), 1000), 1000);
        EXPECT_EQ(ThreadCount(), before);
    }
}

TEST(ParallelDecodingThreadsTest, WorkersThatCannotStartLeaveTheHostsThreadDecoding) {
    TempDir dir;
    const auto made = testreader::MakeWithTool(dir, "made.mp3", 44100, 2, 20 * 44100, "lame --quiet -V 4 %in %out");
    const Steps steps = {4096, -300'001, 1000};
    const Transcript reference = Import(made.bytes, std::nullopt, false, steps);
    // Throws what the standard library throws when the system has no thread to give. The return
    // type has to be spelled out, because a body without a return statement would be deduced as
    // void.
    const ThreadStarter refusing = [](std::function<void()>) -> std::jthread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    EXPECT_EQ(Import(made.bytes, 8, false, steps, refusing), reference);
    int32_t started = 0;
    // Two starts succeed and each later one throws, so the reader has to cope with fewer workers
    // than the eight it was asked for.
    const ThreadStarter givingTwo = [&](std::function<void()> body) {
        if (started == 2) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        ++started;
        return StartThread(std::move(body));
    };
    EXPECT_EQ(Import(made.bytes, 8, false, steps, givingTwo), reference);
    // Shows that the reader really asked for threads; one that never did would pass the comparison
    // above as well.
    EXPECT_EQ(started, 2);
}

TEST(ParallelDecodingThreadsTest, TheKeyOfAnotherTypeRefusesTheOpenBeforeReading) {
    TempDir dir;
    const auto made = testreader::MakeWithTool(dir, "made.mp3", 44100, 2, 44100, "lame --quiet %in %out");
    // Both values spell a usable number, yet the key has to be an integer: a float or a text is
    // refused, not converted.
    for (const AttributeValue& value : {MakeFloatAttribute(2.0), MakeText8Attribute("2")}) {
        ReaderSession session;
        session.attributes->SetValue(kThreadsKey, &value, 0);
        auto stream = RefPtr<apphost::FaultyStream>::Adopt(
            new apphost::FaultyStream(RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(made.bytes))));
        EXPECT_EQ(session.Open(stream.get()), 1);
        // The key must be checked before the stream is touched, so not one byte may have been
        // read, and no frame count may be published.
        EXPECT_EQ(stream->ReadByteCount(), 0);
        EXPECT_FALSE(session.attributes->Integer("MediaFrameCount").has_value());
    }
}

}  // namespace
