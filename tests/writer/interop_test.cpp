/*
 * Exports a range of formats through the harness, writes each to a temporary directory and runs
 * command line tools on it. The expected rate, bit rate and duration come from walking the file's
 * own frame headers, and the tools' answers are compared with those. Standard output and standard
 * error are captured apart, because a clean decode here means exit code 0 and an empty error
 * stream. Tagged cases also have their title read back by two tools.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codec/frame_header.h"
#include "tests/encoder/test_signal.h"
#include "tests/writer/writer_harness.h"

// Exported files as independent tools see them: FFmpeg, mpg123, sox and id3v2.
namespace {

// The exit code stays -1 when the command could not be started or did not exit normally, so it
// never passes for success.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// popen delivers only one stream, so standard error goes through a file that each run overwrites.
// The redirection is appended to the command and would cover only the last part of a pipeline; the
// path must not contain a single quote.
ToolRun RunTool(const std::string& command, const std::filesystem::path& errFile) {
    ToolRun run;
    const std::string full = command + " 2>'" + errFile.string() + "'";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) return run;
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    // Waits for the command to end, so the error file is complete before it is read below.
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream errStream(errFile);
    run.err.assign(std::istreambuf_iterator<char>(errStream), {});
    return run;
}

bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Splits each line at its first '=', so a value may itself contain one. Lines without '=' are
// skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> KeyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

class InteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves SetUp before the directory is made, and the test body does not run.
        // TearDown still does, which is why it checks for an empty path.
        for (const char* tool : {"ffprobe", "ffmpeg", "mpg123", "sox", "id3v2"})
            if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
        // mkdtemp replaces the X's in place, so this has to be a writable array.
        char pattern[] = "/tmp/mp3-interop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }
    std::filesystem::path directory_;
};

struct Case {
    const char* name;
    // The rate handed to the writer; the file may use another, so the checks compare with the rate
    // in its frame header.
    double inputRate;
    int64_t channelCount;
    double bitRate;
    int64_t highQuality;
    // None of the counts used is a multiple of 576, so the input never ends on an MP3 frame
    // boundary at its own rate: 44223 is 76 * 576 + 447.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::HostFixture host;
        harness::ExportSettings settings;
        settings.sampleRate = c.inputRate;
        settings.channelCount = c.channelCount;
        settings.bitRate = c.bitRate;
        settings.highQuality = c.highQuality;
        if (c.tagged) {
            settings.addTag = 1;
            settings.title = "Interop Title";
        }
        const harness::Export exported = harness::ExportSamples(
            host, settings,
            testsignal::Make(c.frameCount, static_cast<int32_t>(c.channelCount), static_cast<int32_t>(c.inputRate)));
        ASSERT_TRUE(exported.opened && exported.allWritesTaken);
        const std::filesystem::path file = directory_ / (std::string(c.name) + ".mp3");
        // The temporary stream is flushed and closed at the end of this statement, before a tool
        // opens the file.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(exported.bytes.data()), static_cast<std::streamsize>(exported.bytes.size()));
        const std::filesystem::path errFile = directory_ / "stderr.txt";
        const std::string quoted = "'" + file.string() + "'";

        // What the stream is, from our own reading of its frames.
        const auto header = codec::ParseFrameHeader(exported.bytes.data(), exported.bytes.size());
        ASSERT_TRUE(header);
        int64_t audioFrames = -1;  // the header frame is no audio
        int32_t audioBitRate = 0;
        // Steps from header to header by frame size and stops where none parses, as at a trailing
        // ID3v1 tag. Starting from -1, 41 frames found count as 40 audio frames.
        for (size_t offset = 0; offset + 4 <= exported.bytes.size(); ++audioFrames) {
            const auto h = codec::ParseFrameHeader(exported.bytes.data() + offset, exported.bytes.size() - offset);
            if (!h) break;
            // The header frame at offset 0 is left out, as its bit rate need not be that of the
            // audio.
            if (offset > 0) audioBitRate = h->BitRate();
            offset += static_cast<size_t>(h->FrameByteCount());
        }
        // For example, 40 audio frames of 1152 samples at 44100 Hz make 46080 samples and the text
        // "1.044898". Six decimals match ffprobe's output, so the strings can be compared
        // directly.
        const int64_t audioSamples = audioFrames * header->SamplesPerFrame();
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.6f", static_cast<double>(audioSamples) / header->SampleRate());

        const ToolRun probe = RunTool("ffprobe -v warning -show_entries stream=sample_rate,channels,bit_rate:format=duration"
                                  " -of default=noprint_wrappers=1 " + quoted, errFile);
        EXPECT_EQ(probe.exitCode, 0);
        EXPECT_EQ(probe.err, "") << "no warning, no duration estimate";
        const auto values = KeyValues(probe.out);
        // A key that ffprobe did not print compares as an empty string and fails the check, where
        // a bare at() would throw.
        EXPECT_EQ(values.count("sample_rate") ? values.at("sample_rate") : "", std::to_string(header->SampleRate()));
        EXPECT_EQ(values.count("channels") ? values.at("channels") : "", std::to_string(c.channelCount));
        EXPECT_EQ(values.count("bit_rate") ? values.at("bit_rate") : "", std::to_string(audioBitRate));
        EXPECT_EQ(values.count("duration") ? values.at("duration") : "", duration);

        // The output is raw 32-bit floats, 4 bytes a sample: 46080 stereo samples should give
        // 368640 bytes. One more or one fewer decoded frame shows in the size.
        const ToolRun decode = RunTool("ffmpeg -nostdin -v warning -i " + quoted + " -f f32le -", errFile);
        EXPECT_EQ(decode.exitCode, 0);
        EXPECT_EQ(decode.err, "");
        EXPECT_EQ(static_cast<int64_t>(decode.out.size()), audioSamples * c.channelCount * 4)
            << "the audio frames' samples, none of the header frame's";

        // Decodes the whole file and discards the audio; with -q, what remains on standard error
        // is a complaint.
        const ToolRun mpg123 = RunTool("mpg123 -q -w /dev/null " + quoted, errFile);
        EXPECT_EQ(mpg123.exitCode, 0);
        EXPECT_EQ(mpg123.err, "");
        const ToolRun sox = RunTool("sox -V2 " + quoted + " -t f32 /dev/null", errFile);
        EXPECT_EQ(sox.exitCode, 0);
        EXPECT_EQ(sox.err, "");

        if (!c.tagged) continue;
        const ToolRun title =
            RunTool("ffprobe -v error -show_entries format_tags=title -of default=noprint_wrappers=1:nokey=1 " + quoted, errFile);
        EXPECT_EQ(title.out, "Interop Title\n");
        // The listing holds other fields too, so only the title entry is searched for, with the
        // tool's own column spacing.
        const ToolRun listing = RunTool("id3v2 -l " + quoted, errFile);
        EXPECT_NE(listing.out.find("Title  : Interop Title"), std::string::npos) << listing.out;
    }
}

}  // namespace
