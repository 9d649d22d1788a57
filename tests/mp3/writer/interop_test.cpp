/*
 * Exports files with the writer, runs command-line tools on them and compares what they report and
 * decode with the module's own reading of the same bytes. Each case goes the same way: export
 * through the harness, write the bytes into the fixture's temporary directory, walk the frames
 * with WalkFrames, then call the tools through RunTool. Exact sample counts show whether delay and
 * padding are trimmed, and a correlation peak at lag 0 shows whether the audio sits in place. The
 * tests need a POSIX shell and skip when a tool is not installed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codec/codec_versions.h"
#include "codec/encoded_sample_rate.h"
#include "codec/frame_header.h"
#include "tests/support/test_signal.h"
#include "tests/support/tools.h"
#include "tests/support/writer_harness.h"

// Exported files as independent tools see them: FFmpeg, mpg123, sox and id3v2.
namespace {

// The exit code stays -1 when the tool could not be started or did not end by itself, so a check
// for 0 fails in both cases.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// popen hands back a single stream, so standard error takes the way through a file. The command
// runs in a shell: callers quote their own paths, and a single quote inside a path would end the
// quoting early. errFile is overwritten by the next run, which is why its text is copied into the
// result.
ToolRun RunTool(const std::string& command, const std::filesystem::path& errFile) {
    ToolRun run;
    const std::string full = command + " 2>'" + errFile.string() + "'";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) return run;
    char buffer[65536];
    // Output is appended by length, not as a C string, since decoded samples contain zero bytes.
    // It is read to its end before pclose, as a tool still writing into a closed pipe would be cut
    // off.
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int status = pclose(pipe);
    // A tool ended by a signal has no exit status and keeps -1. A command the shell cannot find
    // comes back as 127.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose has waited for the tool, when everything it had to say is in the file.
    std::ifstream errStream(errFile);
    run.err.assign(std::istreambuf_iterator<char>(errStream), {});
    return run;
}

// Splits at the first equals sign, so a value may contain more of them. Lines without one are
// dropped, and of a repeated key the last value stays.
std::map<std::string, std::string> KeyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// What the writer exports: the source's frames, scaled to the encoded rate and rounded.
int64_t ExportedFrameCount(int64_t sourceFrameCount, double inputRate, int32_t outputRate) {
    // Multiplies before dividing, so the fraction is lost once, in the rounding. Halves go away
    // from zero: 30001 frames at 96000 Hz encoded at 48000 Hz are 15000.5 and count as 15001.
    return std::llround(static_cast<double>(sourceFrameCount) * outputRate / inputRate);
}

// What the stream is, from our own reading of its frames.
struct StreamFrames {
    int64_t audioFrameCount = 0;  // behind the header frame
    // Holds the bit rate of the last audio frame, which stands for the stream only when the rate
    // is constant.
    int32_t audioBitRate = 0;
    int32_t samplesPerFrame = 0;
    int32_t sampleRate = 0;
};

// Steps from header to header by each frame's own length. The bytes must begin with a frame, and
// the walk ends at the first place where no header parses, so anything behind the last frame is
// not counted.
StreamFrames WalkFrames(const std::vector<uint8_t>& bytes) {
    StreamFrames frames;
    for (size_t offset = 0; offset + 4 <= bytes.size();) {
        const auto h = codec::ParseFrameHeader(bytes.data() + offset, bytes.size() - offset);
        if (!h) break;
        // The frame at offset 0 is the header frame. It tells the sample rate and the frame size
        // but carries no audio, so it stays out of the count, and its bit rate, which may differ,
        // is not taken.
        if (offset > 0) {
            ++frames.audioFrameCount;
            frames.audioBitRate = h->BitRate();
        }
        frames.samplesPerFrame = h->SamplesPerFrame();
        frames.sampleRate = h->SampleRate();
        offset += static_cast<size_t>(h->FrameByteCount());
    }
    return frames;
}

// ffprobe (FFmpeg 5.1) takes a file's duration from the Info tag's frame count, delay and padding
// included, for lame's own files as for ours; only decoding trims them.
std::string ProbedDuration(const StreamFrames& frames) {
    char text[32];
    // Compared as text with ffprobe's output, hence the six decimals: 10 frames of 1152 samples at
    // 48000 Hz give "0.240000". The frames must come from a walk that found a header, or the
    // sample rate is 0.
    std::snprintf(text, sizeof text, "%.6f",
                  static_cast<double>(frames.audioFrameCount * frames.samplesPerFrame) / frames.sampleRate);
    return text;
}

// Copies instead of casting the pointer, because a string's bytes need not be aligned for float.
// Bytes short of a whole sample at the end are dropped. The tools' 32-bit floats are taken as the
// machine's own, so this expects a little-endian host.
std::vector<float> Floats(const std::string& bytes) {
    std::vector<float> samples(bytes.size() / sizeof(float));
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// Gives each test a fresh directory, so files of one test cannot be mistaken for another's.
class InteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One missing tool skips the test at hand before its body runs, whether or not that test
        // would call the tool.
        for (const char* tool : {"ffprobe", "ffmpeg", "mpg123", "sox", "id3v2"})
            if (!testtools::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/mp3-interop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        // TearDown runs after a skip or a failed mkdtemp as well. The path is then still empty and
        // there is nothing to remove.
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }
    std::filesystem::path directory_;
};

// The name does more than label the case: it becomes the file name, and the ending "-joined"
// switches on four threads.
struct Case {
    const char* name;
    double inputRate;
    int64_t channelCount;
    double bitRate;
    int64_t highQuality;
    int64_t frameCount;
    bool tagged;
};

TEST_F(InteropTest, ExportsDecodeCleanlyWithTheExactDurationOfTheHeaderFrame) {
    const Case cases[] = {
        {"stereo-44100-128k", 44100, 2, 128000, 0, 44223, true},
        {"mono-8000-8k", 8000, 1, 8000, 0, 8001, false},
        {"stereo-8000-16k", 8000, 2, 16000, 0, 12345, false},
        {"mono-22050-32k-hq", 22050, 1, 32000, 1, 22111, true},
        {"stereo-48000-320k", 48000, 2, 320000, 0, 48007, true},
        {"stereo-30000-96k-resampled", 30000, 2, 96000, 0, 30011, false},
        {"stereo-24000-64k", 24000, 2, 64000, 0, 24001, true},
        {"mono-11025-24k-hq", 11025, 1, 24000, 1, 20000, false},
        // Several segments encoded on worker threads and joined.
        {"stereo-44100-128k-joined", 44100, 2, 128000, 0, 1700000, true},
        {"mono-8000-8k-joined", 8000, 1, 8000, 0, 700000, false},
        {"mono-22050-32k-hq-joined", 22050, 1, 32000, 1, 700000, false},
        {"stereo-96000-128k-resampled-joined", 96000, 2, 128000, 0, 3500000, false},
        {"mono-8000-128k-upsampled-joined", 8000, 1, 128000, 0, 400000, false},
    };
    // Each case writes a file of its own name, while stderr.txt is shared and overwritten by each
    // tool run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::HostFixture host;
        harness::ExportSettings settings =
            harness::EncodingSettings(c.inputRate, c.channelCount, c.bitRate, c.highQuality);
        if (c.tagged) {
            settings.addTag = 1;
            settings.title = "Interop Title";
        }
        // Other cases leave the threads unset. Renaming a joined case without its ending would
        // quietly turn it into one of them.
        if (std::string(c.name).ends_with("-joined")) settings.threads = 4;
        const harness::Export exported = harness::ExportSamples(
            host, settings,
            testsignal::Make(c.frameCount, static_cast<int32_t>(c.channelCount), static_cast<int32_t>(c.inputRate)));
        ASSERT_TRUE(exported.opened && exported.allWritesTaken);
        const std::filesystem::path file = directory_ / (std::string(c.name) + ".mp3");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a tool opens it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(exported.bytes.data()),
                   static_cast<std::streamsize>(exported.bytes.size()));
        const std::filesystem::path errFile = directory_ / "stderr.txt";
        const std::string quoted = "'" + file.string() + "'";

        // What the stream is, from our own reading of its frames.
        const auto header = codec::ParseFrameHeader(exported.bytes.data(), exported.bytes.size());
        ASSERT_TRUE(header);
        const StreamFrames frames = WalkFrames(exported.bytes);
        // The rate comes from the encoded header, not from the case, because resampled cases leave
        // with another rate than they came with.
        const int64_t exportedFrames = ExportedFrameCount(c.frameCount, c.inputRate, header->SampleRate());

        // At this log level a clean run leaves standard error empty, so any text there counts as a
        // failure.
        const ToolRun probe = RunTool(
            "ffprobe -v warning -show_entries stream=sample_rate,channels,bit_rate:format=duration"
            " -of default=noprint_wrappers=1 " +
                quoted,
            errFile);
        EXPECT_EQ(probe.exitCode, 0);
        EXPECT_EQ(probe.err, "") << "no warning, no duration estimate";
        const auto values = KeyValues(probe.out);
        // A missing key compares as an empty text and fails this one check, where at() alone would
        // throw and end the test.
        EXPECT_EQ(values.count("sample_rate") ? values.at("sample_rate") : "", std::to_string(header->SampleRate()));
        EXPECT_EQ(values.count("channels") ? values.at("channels") : "", std::to_string(c.channelCount));
        EXPECT_EQ(values.count("bit_rate") ? values.at("bit_rate") : "", std::to_string(frames.audioBitRate));
        EXPECT_EQ(values.count("duration") ? values.at("duration") : "", ProbedDuration(frames));

        const ToolRun decode = RunTool("ffmpeg -nostdin -v warning -i " + quoted + " -f f32le -", errFile);
        EXPECT_EQ(decode.exitCode, 0);
        EXPECT_EQ(decode.err, "");
        // Four bytes for each float: 44223 stereo frames at an unchanged rate must come out as
        // 353784 bytes.
        EXPECT_EQ(static_cast<int64_t>(decode.out.size()), exportedFrames * c.channelCount * 4)
            << "the exported frames, without the encoder's delay and padding";

        const ToolRun mpg123 = RunTool("mpg123 -q -w /dev/null " + quoted, errFile);
        EXPECT_EQ(mpg123.exitCode, 0);
        EXPECT_EQ(mpg123.err, "");
        const ToolRun sox = RunTool("sox -V2 " + quoted + " -t f32 /dev/null", errFile);
        EXPECT_EQ(sox.exitCode, 0);
        EXPECT_EQ(sox.err, "");

        // The title checks below hold for tagged exports only, so an untagged case is finished
        // here.
        if (!c.tagged) continue;
        const ToolRun title =
            RunTool("ffprobe -v error -show_entries format_tags=title -of default=noprint_wrappers=1:nokey=1 " + quoted,
                    errFile);
        // With wrappers and keys turned off ffprobe prints the bare value, so the text must match
        // whole, up to the line end.
        EXPECT_EQ(title.out, "Interop Title\n");
        const ToolRun listing = RunTool("id3v2 -l " + quoted, errFile);
        EXPECT_NE(listing.out.find("Title  : Interop Title"), std::string::npos) << listing.out;
    }
}

// Every rate the writer encodes, mono and stereo, with and without high quality, resampled or not, from one
// frame to a long file: ffmpeg and mpg123 trim by the LAME tag to exactly the exported frames, in place.
TEST_F(InteropTest, OtherDecodersDeliverExactlyTheExportedFramesAlignedWithTheSource) {
    // Frame counts of 0, 1, 2 and 3 and counts just beside 576, 1152 and their multiples are the
    // places where an error in the delay or padding shows first.
    struct Export {
        double inputRate;
        int64_t channelCount;
        double bitRate;
        int64_t highQuality;
        int64_t frameCount;
    };
    const Export cases[] = {
        {8000, 1, 8000, 0, 1},
        {8000, 2, 16000, 1, 9000},
        {11025, 1, 16000, 1, 577},
        {11025, 2, 32000, 0, 12001},
        {12000, 1, 24000, 0, 11999},
        {12000, 2, 24000, 1, 1153},
        {16000, 1, 32000, 1, 16003},
        {16000, 2, 40000, 0, 2},
        {22050, 1, 48000, 0, 22051},
        {22050, 2, 64000, 1, 575},
        {24000, 1, 56000, 1, 1152},
        {24000, 2, 80000, 0, 24013},
        {32000, 1, 64000, 0, 31999},
        {32000, 2, 96000, 1, 1},
        {44100, 1, 96000, 1, 44101},
        {44100, 2, 128000, 0, 100000},
        {48000, 1, 160000, 0, 1151},
        {48000, 2, 320000, 1, 48001},
        {44100, 2, 32000, 0, 22051},
        {96000, 2, 192000, 1, 30001},
        {7000, 1, 8000, 0, 7001},
        {48000, 2, 16000, 0, 3},
        {22050, 1, 32000, 0, 0},
        {8000, 2, 16000, 0, 0},
        {44100, 2, 128000, 0, 44100 * 240},  // four minutes
    };
    // The lag is searched up to 48 samples, over at most 6000 frames, which keeps the four-minute
    // case as cheap to correlate as a short one.
    constexpr int32_t kMaxLag = 48;
    constexpr size_t kCorrelationSpan = 6000;
    // The LAME tag has nine bytes for the encoder's name, so a longer version text is cut to what
    // the tag can hold, as in "LAME3.100".
    const std::string encoderVersion = ("LAME" + codec::EncoderVersionNumber()).substr(0, 9);
    const std::filesystem::path file = directory_ / "export.mp3";
    const std::filesystem::path errFile = directory_ / "stderr.txt";
    const std::string quoted = "'" + file.string() + "'";
    for (const Export& c : cases) {
        const int32_t channelCount = static_cast<int32_t>(c.channelCount);
        // The expected rate is worked out from the settings alone and then required of the
        // stream's own frames, so a disagreement between the two fails before any tool runs.
        const int32_t outputRate = codec::EncodedSampleRate(
            static_cast<int32_t>(c.inputRate), static_cast<int32_t>(c.bitRate), channelCount, c.highQuality == 1);
        const int64_t exportedFrames = ExportedFrameCount(c.frameCount, c.inputRate, outputRate);
        SCOPED_TRACE(std::to_string(c.frameCount) + " frames at " + std::to_string(c.inputRate) + " Hz, " +
                     std::to_string(c.channelCount) + " ch, " + std::to_string(c.bitRate) + " bit/s, hq " +
                     std::to_string(c.highQuality) + ": " + std::to_string(exportedFrames) + " at " +
                     std::to_string(outputRate) + " Hz");
        harness::HostFixture host;
        const harness::Export exported = harness::ExportSamples(
            host, harness::EncodingSettings(c.inputRate, c.channelCount, c.bitRate, c.highQuality),
            testsignal::Make(c.frameCount, channelCount, static_cast<int32_t>(c.inputRate)));
        ASSERT_TRUE(exported.opened && exported.allWritesTaken);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(exported.bytes.data()),
                   static_cast<std::streamsize>(exported.bytes.size()));

        // Even an export of no samples has its header frame, which is why the rate can be checked
        // for the cases with a count of 0.
        const StreamFrames frames = WalkFrames(exported.bytes);
        ASSERT_EQ(frames.sampleRate, outputRate);
        // FFmpeg's content probe tells a stream of fewer than 7 frames from other formats only by chance (a
        // warning at best, another format at worst), whoever wrote it; such a file is named as mp3.
        const std::string input = std::string(frames.audioFrameCount + 1 < 7 ? "-f mp3 " : "") + "-i " + quoted;
        const ToolRun probe = RunTool(
            "ffprobe -v warning -show_entries format=duration:stream_tags=encoder -of default=noprint_wrappers=1 " +
                input,
            errFile);
        EXPECT_EQ(probe.err, "");
        const auto values = KeyValues(probe.out);
        EXPECT_EQ(values.count("duration") ? values.at("duration") : "", ProbedDuration(frames));
        // FFmpeg names the encoder only when the tag CRC holds.
        EXPECT_EQ(values.count("TAG:encoder") ? values.at("TAG:encoder") : "", encoderVersion);

        const ToolRun ffmpeg = RunTool("ffmpeg -nostdin -v warning " + input + " -f f32le -", errFile);
        const ToolRun mpg123 = RunTool("mpg123 -q -e f32 -s " + quoted, errFile);
        // The pairs hold pointers, so the outputs, long for the four-minute case, are not copied,
        // and the address tells which tool a run belongs to.
        for (const auto& [tool, run] : {std::pair{"ffmpeg", &ffmpeg}, std::pair{"mpg123", &mpg123}}) {
            SCOPED_TRACE(tool);
            // Needed for the exemption below. The limit is 2 x 576 - 1105 = 47 frames with short
            // frames and 2 x 1152 - 1105 = 1199 with long ones; below it ffmpeg's samples go
            // unchecked, while its exit code and messages, and all of mpg123's results, still
            // count.
            const bool isFfmpeg = run == &ffmpeg;
            EXPECT_EQ(run->exitCode, 0);
            EXPECT_EQ(run->err, "");
            // FFmpeg 5.1 drops what is left of the start skip (delay + 529) after the first frame when the end
            // falls into the next frame: with 576-sample frames an export shorter than 47 frames comes 529
            // frames long, from lame itself alike.
            if (isFfmpeg && exportedFrames < 2 * frames.samplesPerFrame - 1105) continue;
            const std::vector<float> decoded = Floats(run->out);
            // A wrong length ends the test here, since the correlation below would compare against
            // samples that are not there or are shifted.
            ASSERT_EQ(static_cast<int64_t>(decoded.size()), exportedFrames * channelCount);
            if (exportedFrames < 500) continue;  // too short for a clear correlation peak
            // Made anew at the encoded rate rather than resampled from the input, so a resampled
            // export is measured against the signal on its own time grid.
            const std::vector<float> reference =
                testsignal::Make(std::min<int64_t>(exportedFrames, kCorrelationSpan), channelCount, outputRate);
            // Each channel is measured by itself, so a shift in one cannot hide behind the other.
            for (int32_t channel = 0; channel < channelCount; ++channel)
                EXPECT_EQ(
                    testsignal::PeakLag(testsignal::Channel(reference, channelCount, channel),
                                        testsignal::Channel(decoded, channelCount, channel), kMaxLag, kCorrelationSpan),
                    0)
                    << "channel " << channel;
        }
    }
}

// Exports by quality and by average, at every rate the frame header has, mono and stereo, one encoder or
// joined segments: ffmpeg and mpg123 take the Xing frame as no audio and trim by the LAME tag to exactly the
// exported frames, in place; ffprobe states the frames' duration.
TEST_F(InteropTest, ExportsByQualityAndByAverageDecodeToExactlyTheExportedFramesAlignedWithTheSource) {
    // Here qualityOrKbps is read by mode: a quality from 0 to just under 10 for mode 1, an average
    // in kbit/s for mode 2. A row with the wrong mode would therefore turn an average of 64 into
    // an invalid quality.
    struct Export {
        double inputRate;
        int64_t channelCount;
        int64_t mode;
        double qualityOrKbps;
        int64_t highQuality;
        int64_t frameCount;
    };
    const Export cases[] = {
        {8000, 1, 1, 4, 0, 8001},
        {8000, 2, 2, 24, 1, 9000},
        {11025, 1, 2, 16, 0, 12001},
        {11025, 2, 1, 0, 1, 11111},
        {12000, 1, 1, 9.999, 0, 1153},
        {12000, 2, 2, 48, 0, 13001},
        {16000, 1, 2, 32, 1, 16003},
        {16000, 2, 1, 6.5, 0, 2},
        {22050, 1, 1, 2, 0, 22051},
        {22050, 2, 2, 96, 1, 575},
        {24000, 1, 1, 5, 1, 24013},
        {24000, 2, 2, 160, 0, 1152},
        {32000, 1, 2, 64, 0, 31999},
        {32000, 2, 1, 3, 1, 32001},
        {44100, 1, 1, 7, 0, 44101},
        {44100, 2, 1, 2, 0, 100000},
        {44100, 2, 2, 128, 0, 100003},
        {48000, 1, 2, 320, 1, 1151},
        {48000, 2, 1, 0, 0, 48001},
        {96000, 2, 1, 2, 1, 30001},
        {44100, 2, 1, 2, 0, 0},
        // joined segments
        {44100, 2, 1, 2, 0, 44100 * 90},
        {22050, 1, 2, 40, 1, 22050 * 60},
    };
    constexpr int32_t kMaxLag = 48;
    constexpr size_t kCorrelationSpan = 6000;
    const std::filesystem::path file = directory_ / "export.mp3";
    const std::filesystem::path errFile = directory_ / "stderr.txt";
    const std::string quoted = "'" + file.string() + "'";
    for (const Export& c : cases) {
        const int32_t channelCount = static_cast<int32_t>(c.channelCount);
        SCOPED_TRACE(std::to_string(c.frameCount) + " frames at " + std::to_string(c.inputRate) + " Hz, " +
                     std::to_string(c.channelCount) + " ch, mode " + std::to_string(c.mode) + " " +
                     std::to_string(c.qualityOrKbps) + ", hq " + std::to_string(c.highQuality));
        harness::HostFixture host;
        harness::ExportSettings settings = harness::EncodingSettings(c.inputRate, c.channelCount, 0, c.highQuality);
        settings.encodingMode = c.mode;
        // Mode 1 sends a quality and no bit rate, mode 2 a bit rate and no quality. The average is
        // given in bit/s, so 128 in the table becomes 128000.
        if (c.mode == 1) settings.vbrQuality = c.qualityOrKbps;
        settings.bitRate = c.mode == 2 ? std::optional<double>(c.qualityOrKbps * 1000) : std::nullopt;
        // All rows ask for six threads, also those too short to be split, so the short exports
        // take the same way in as the long ones.
        settings.threads = 6;
        const harness::Export exported = harness::ExportSamples(
            host, settings, testsignal::Make(c.frameCount, channelCount, static_cast<int32_t>(c.inputRate)), 5000);
        ASSERT_TRUE(exported.opened && exported.allWritesTaken);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(exported.bytes.data()),
                   static_cast<std::streamsize>(exported.bytes.size()));
        const StreamFrames frames = WalkFrames(exported.bytes);
        // MPEG audio has no rate above 48000 Hz, so the 96000 Hz row has to be resampled and is
        // left out of this check.
        if (c.inputRate <= 48000) {
            EXPECT_EQ(frames.sampleRate, c.inputRate) << "the source's rate is kept";
        }
        // Counts with the rate found in the stream, which for the 96000 Hz row is the only place
        // this test learns it from.
        const int64_t exportedFrames = ExportedFrameCount(c.frameCount, c.inputRate, frames.sampleRate);

        const std::string input = std::string(frames.audioFrameCount + 1 < 7 ? "-f mp3 " : "") + "-i " + quoted;
        // FFmpeg 5.1 refuses an empty variable-rate export ("Invalid frame size"), lame's own -V file alike.
        const bool ffmpegTakes = exportedFrames > 0;
        // An empty export skips ffprobe here, and the loop below passes over ffmpeg's result.
        // mpg123 must still decode it to nothing without complaint.
        if (ffmpegTakes) {
            const ToolRun probe = RunTool(
                "ffprobe -v warning -show_entries format=duration -of default=noprint_wrappers=1 " + input, errFile);
            EXPECT_EQ(probe.err, "");
            const auto values = KeyValues(probe.out);
            EXPECT_EQ(values.count("duration") ? values.at("duration") : "", ProbedDuration(frames));
        }

        const ToolRun ffmpeg = RunTool("ffmpeg -nostdin -v warning " + input + " -f f32le -", errFile);
        const ToolRun mpg123 = RunTool("mpg123 -q -e f32 -s " + quoted, errFile);
        for (const auto& [tool, run] : {std::pair{"ffmpeg", &ffmpeg}, std::pair{"mpg123", &mpg123}}) {
            SCOPED_TRACE(tool);
            if (run == &ffmpeg && !ffmpegTakes) continue;
            EXPECT_EQ(run->exitCode, 0);
            EXPECT_EQ(run->err, "");
            // FFmpeg's short-file quirk, as for the constant rate.
            if (run == &ffmpeg && exportedFrames < 2 * frames.samplesPerFrame - 1105) continue;
            const std::vector<float> decoded = Floats(run->out);
            // For an empty export this asks for exactly zero samples, from mpg123 alone.
            ASSERT_EQ(static_cast<int64_t>(decoded.size()), exportedFrames * channelCount);
            if (exportedFrames < 500) continue;
            // The signal is made at the rate the walk found, and the peak must lie at lag 0, so a
            // forgotten encoder delay cannot pass as a right length with shifted content.
            const std::vector<float> reference =
                testsignal::Make(std::min<int64_t>(exportedFrames, kCorrelationSpan), channelCount, frames.sampleRate);
            for (int32_t channel = 0; channel < channelCount; ++channel)
                EXPECT_EQ(
                    testsignal::PeakLag(testsignal::Channel(reference, channelCount, channel),
                                        testsignal::Channel(decoded, channelCount, channel), kMaxLag, kCorrelationSpan),
                    0)
                    << "channel " << channel;
        }
    }
}

// Constant bit rate exports as mediainfo, ffprobe, mpg123 and the module's reader report them, at normal rates
// and at those where the header frame has room for little beside the record: every one states a duration and
// the one bit rate. mediainfo takes a LAME tag of a constant bit rate to mean that every frame has the header
// frame's bit rate; its duration, like ffprobe's, counts what the encoder added.
TEST_F(InteropTest, MediaInfoAndTheOtherToolsReportTheDurationAndTheConstantBitRateOfEveryExport) {
    // Checked here and not in SetUp, so a machine without mediainfo loses this test and keeps the
    // others.
    if (!testtools::HaveTool("mediainfo")) GTEST_SKIP() << "mediainfo is not installed (scripts/install-deps.sh)";
    // The last two fields state what the header frame has room for and steer the checks:
    // mediainfo's encoder settings need both, and mpg123's sample count depends on lameTag.
    struct Export {
        double rate;
        int64_t channelCount;
        double bitRate;
        int64_t highQuality;
        bool quality;  // the header frame has room for the quality, which mediainfo shows as lame's -V and -q
        bool lameTag;  // and for the LAME tag at the stream's bit rate, from which mpg123 trims
    };
    const Export cases[] = {
        {44100, 2, 128000, 0, true, true}, {48000, 1, 64000, 0, true, true},  {16000, 2, 32000, 0, true, true},
        {8000, 2, 16000, 0, true, true},   {22050, 1, 24000, 0, false, true}, {8000, 1, 8000, 0, false, true},
        {16000, 1, 16000, 0, false, true}, {24000, 1, 24000, 0, false, true}, {11025, 1, 8000, 0, true, false},
        {44100, 1, 56000, 0, true, true},  {32000, 1, 56000, 1, true, true},
    };
    constexpr double kSeconds = 7.5;
    const std::filesystem::path file = directory_ / "export.mp3";
    const std::filesystem::path errFile = directory_ / "stderr.txt";
    const std::string quoted = "'" + file.string() + "'";
    for (const Export& c : cases) {
        const int32_t channelCount = static_cast<int32_t>(c.channelCount);
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channelCount) + " ch, " +
                     std::to_string(c.bitRate) + " bit/s, hq " + std::to_string(c.highQuality));
        // The fraction is cut off: 7.5 s at 11025 Hz are 82687 frames, not 82687.5.
        const int64_t frameCount = static_cast<int64_t>(c.rate * kSeconds);
        harness::HostFixture host;
        const harness::Export exported =
            harness::ExportSamples(host, harness::EncodingSettings(c.rate, c.channelCount, c.bitRate, c.highQuality),
                                   testsignal::Make(frameCount, channelCount, static_cast<int32_t>(c.rate)), 4096);
        ASSERT_TRUE(exported.opened && exported.allWritesTaken);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(exported.bytes.data()),
                   static_cast<std::streamsize>(exported.bytes.size()));
        const StreamFrames frames = WalkFrames(exported.bytes);
        // These checks make the case's own numbers usable below: no row is resampled, so the
        // source's frame count is also the exported one.
        ASSERT_EQ(frames.sampleRate, c.rate);
        ASSERT_EQ(frames.audioBitRate, c.bitRate);
        const double frameSeconds = static_cast<double>(frames.samplesPerFrame) / frames.sampleRate;
        // Counts whole frames, delay and padding included, and so comes out longer than the 7.5 s
        // of source.
        const double streamSeconds = static_cast<double>(frames.audioFrameCount) * frameSeconds;

        // A bar follows each of the four fields, the last one included. Without the closing bar an
        // empty last field would vanish in the split and leave three.
        const ToolRun info = RunTool(
            "mediainfo '--Inform=Audio;%Duration%|%BitRate%|%BitRate_Mode/String%|%Encoded_Library_Settings%|' " +
                quoted,
            errFile);
        EXPECT_EQ(info.exitCode, 0);
        // With this formula the quality is 55 at -q 5 and 58 at -q 2, so high quality must show as
        // a different setting and not just as a present one.
        const std::string quality = c.highQuality ? "-V 4 -q 2" : "-V 4 -q 5";  // the library's 100 - 10 x 4 - q
        std::vector<std::string> fields;
        // Takes the first line alone, so the line end does not turn up as a fifth field.
        std::istringstream line(info.out.substr(0, info.out.find('\n')));
        for (std::string field; std::getline(line, field, '|');) fields.push_back(field);
        ASSERT_EQ(fields.size(), 4u) << info.out;
        ASSERT_FALSE(fields[0].empty()) << "a duration";
        // mediainfo gives milliseconds. Two frames of tolerance, about 52 ms at 44100 Hz, cover
        // differences in what is counted at the ends.
        EXPECT_NEAR(std::atof(fields[0].c_str()) / 1000, streamSeconds, 2 * frameSeconds);
        EXPECT_EQ(fields[1], std::to_string(static_cast<int32_t>(c.bitRate)));
        EXPECT_EQ(fields[2], "Constant");
        // Checked in both directions: the settings must appear when both flags hold and must be
        // missing otherwise. The 11025 Hz row has room for the quality but no LAME tag, so nothing
        // is expected there.
        EXPECT_EQ(fields[3].find(quality) != std::string::npos, c.quality && c.lameTag) << fields[3];

        const ToolRun probe = RunTool(
            "ffprobe -v warning -show_entries stream=bit_rate:format=duration -of default=noprint_wrappers=1 " + quoted,
            errFile);
        EXPECT_EQ(probe.err, "");
        const auto values = KeyValues(probe.out);
        EXPECT_EQ(values.count("bit_rate") ? values.at("bit_rate") : "", std::to_string(frames.audioBitRate));
        EXPECT_EQ(values.count("duration") ? values.at("duration") : "", ProbedDuration(frames));

        // mpg123 trims by the LAME tag; without it, it plays the audio frames the Info tag counts, less its
        // decoder's own delay of 529 samples.
        const ToolRun mpg123 = RunTool("mpg123 -q -e f32 -s " + quoted, errFile);
        EXPECT_EQ(mpg123.err, "");
        // With the tag the source's exact length comes back. In the 11025 Hz row, with 576-sample
        // frames, it is the number of audio frames times 576, less 529.
        const int64_t expected = c.lameTag ? frameCount : frames.audioFrameCount * frames.samplesPerFrame - 529;
        EXPECT_EQ(static_cast<int64_t>(mpg123.out.size()), expected * channelCount * 4);

        const harness::Import imported = harness::ImportBytes(host, exported.bytes);
        // The module's own reader has to find the exact length in every row, also in the one
        // without a LAME tag, where mpg123 does not.
        EXPECT_EQ(imported.reportedFrameCount, frameCount);
        EXPECT_EQ(static_cast<int64_t>(imported.samples.size()), frameCount * channelCount);
        // The integer division is exact for these rows: 128000 gives "128 kbps".
        EXPECT_EQ(imported.bitRateText, std::to_string(static_cast<int32_t>(c.bitRate) / 1000) + " kbps");
    }
}

}  // namespace
