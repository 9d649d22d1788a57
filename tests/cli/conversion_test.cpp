// Export, import, info, tag and settings, run as a user runs them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using Conversion = CliTest;

// One conversion and what must come out of it. The name becomes part of the test's name, so it
// must be unique and made of characters GoogleTest accepts. expectedMp3Rate differs from
// sampleRate where an option, or the encoder's own choice for the bit rate, resamples the sound.
struct RoundTripCase {
    const char* name;
    int channelCount, sampleRate;
    const char* inputType;  // wav16, wavfloat, aiff, flac
    std::vector<std::string> exportArgs;
    int expectedMp3Rate;
    int expectedKbps;  // the bit rate; the reader's text measures it from the file, so it may be a little above
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTripCase; otherwise a failing case is printed as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name << ": " << c.channelCount << " ch " << c.sampleRate << " Hz " << c.inputType << ", "
        << Quoted(c.exportArgs);
}

class RoundTrip : public CliTest, public ::testing::WithParamInterface<RoundTripCase> {};

// WAV/AIFF/FLAC -> MP3 -> WAV keeps the channels and, through the length record, the exact frame count.
TEST_P(RoundTrip, KeepsFormatAndLength) {
    const RoundTripCase& c = GetParam();
    // Gives a whole number of frames at the rates used here (66150 at 44100 Hz, 33075 at 22050 Hz,
    // 72000 at 48000 Hz), so the cast to an integer below cuts nothing off.
    const double seconds = 1.5;
    std::string input = MakeTone("tone.wav", c.channelCount, c.sampleRate, seconds, 0,
                                 std::string(c.inputType) == "wavfloat" ? 32 : 16);
    // input now names the converted file, so the export reads that one. The WAV stays in the
    // scratch folder under its own name.
    if (std::string(c.inputType) == "aiff") input = MakeConverted(input, "tone.aiff");
    if (std::string(c.inputType) == "flac") input = MakeConverted(input, "tone.flac");
    const int64_t framesIn = int64_t(seconds * c.sampleRate);
    // The length scales with the sample rate: 66150 frames at 44100 Hz become 33075 at 22050 Hz,
    // and 72000 at 48000 Hz become 48000 at 32000 Hz.
    const int64_t expectedFrames = int64_t(std::llround(double(framesIn) * c.expectedMp3Rate / c.sampleRate));

    std::vector<std::string> args = {"export", input, PathOf("tone.mp3")};
    args.insert(args.end(), c.exportArgs.begin(), c.exportArgs.end());
    const ProgramResult exported = RunOk(args);
    // The export reports the frames of the source, counted before any resampling, hence framesIn
    // and not expectedFrames.
    EXPECT_NE(exported.out.find(std::to_string(framesIn) + " frames in"), std::string::npos) << exported.out;

    const ProgramResult info = RunOk({"info", "--attributes", PathOf("tone.mp3")});
    EXPECT_EQ(InfoValue(info.out, "AudioChannels"), std::to_string(c.channelCount));
    EXPECT_EQ(InfoValue(info.out, "AudioSampleRate"), std::to_string(c.expectedMp3Rate) + ".0");
    // The tolerance is worked out in integers and grows with the rate: 3 at 32 kbit/s, 8 at 128
    // and 18 at 320.
    EXPECT_NEAR(InfoKbps(info.out), c.expectedKbps, 2 + c.expectedKbps / 20);
    // The export's own report must give the nominal bit rate exactly, unlike the measured one
    // above.
    EXPECT_NE(exported.out.find("MP3 " + std::to_string(c.expectedKbps) + " kbit/s " +
                                std::to_string(c.expectedMp3Rate) + " Hz"),
              std::string::npos)
        << exported.out;
    // InfoValue is empty when the attribute is absent; std::stoll then throws, which GoogleTest
    // reports as a failure of this test.
    const int64_t announced = std::stoll(InfoValue(info.out, "MediaFrameCount"));
    EXPECT_EQ(announced, expectedFrames);

    RunOk({"import", PathOf("tone.mp3"), PathOf("back.wav")});
    const SoundInfo back = ProbeSound(PathOf("back.wav"));
    EXPECT_EQ(back.channelCount, c.channelCount);
    EXPECT_EQ(back.sampleRate, c.expectedMp3Rate);
    // Compares the frames really decoded with the number announced, so a correct announcement over
    // a wrong decode still fails.
    EXPECT_EQ(back.frameCount, announced);
    // Without --format the import writes 16 bits, also for the case whose source had 32.
    EXPECT_EQ(back.bitsPerSample, 16);
}

// The last case gives no --samplerate: at 96 kbit/s with --hq a 48000 Hz source must come out at
// 32000 Hz.
INSTANTIATE_TEST_SUITE_P(
    Cli, RoundTrip,
    ::testing::Values(
        RoundTripCase{"StereoWavDefaults", 2, 44100, "wav16", {}, 44100, 128},
        RoundTripCase{
            "FloatWavResampled", 2, 44100, "wavfloat", {"--bitrate", "64", "--samplerate", "22050"}, 22050, 64},
        RoundTripCase{"MonoAiff", 1, 22050, "aiff", {"--bitrate", "32"}, 22050, 32},
        RoundTripCase{"Flac48k", 2, 48000, "flac", {"--bitrate", "320", "--samplerate", "48000"}, 48000, 320},
        RoundTripCase{"HighQualityPicksDefaultRate", 2, 48000, "wav16", {"--bitrate", "96", "--hq"}, 32000, 96}),
    CaseName());

// The file type follows the output name's extension and the sample size follows --format; one
// second at 44100 Hz must stay 44100 frames in all four.
TEST_F(Conversion, ImportWritesTheChosenSampleFormatAndType) {
    const std::string tone = MakeTone("tone.wav", 2, 44100, 1.0);
    RunOk({"export", tone, PathOf("tone.mp3")});
    const struct {
        const char* output;
        const char* format;
        int bits;
    } cases[] = {{"a.wav", "s24", 24}, {"b.wav", "float", 32}, {"c.flac", "s16", 16}, {"d.aiff", "s24", 24}};
    for (const auto& c : cases) {
        RunOk({"import", PathOf("tone.mp3"), PathOf(c.output), "--format", c.format});
        const SoundInfo info = ProbeSound(PathOf(c.output));
        EXPECT_EQ(info.bitsPerSample, c.bits) << c.output;
        EXPECT_EQ(info.frameCount, 44100) << c.output;
    }
}

// The samples of a WAV file: its data chunk.
std::string WavData(const std::string& bytes) {
    // Chunks start after the 12 bytes of "RIFF", size and "WAVE". Each has a 4-byte name and a
    // 4-byte size, so fewer than 8 bytes left means there is no further chunk.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        // The size is little-endian, so the loop starts at the highest byte: 10 27 00 00 gives
        // 0x2710, or 10000. The cast to uint8_t keeps bytes from 0x80 up from being sign-extended.
        for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<uint8_t>(bytes[at + 4 + size_t(i)]);
        if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
        // Chunks are padded to an even length that their size does not count: a size of 5 moves on
        // by 14 bytes.
        at += 8 + size + (size & 1);
    }
    // A file without a data chunk looks the same as one with no samples, so the frame count has to
    // be checked as well.
    return {};
}

// --start goes through the reader's Seek and --length cuts: each part is exactly those frames of the full import.
TEST_F(Conversion, ImportStartAndLength) {
    RunOk({"export", MakeTone("tone.wav", 1, 44100, 2.0), PathOf("tone.mp3")});
    RunOk({"import", PathOf("tone.mp3"), PathOf("full.wav")});
    const std::string full = WavData(ReadFileBytes(PathOf("full.wav")));
    const SoundInfo info = ProbeSound(PathOf("full.wav"));
    // Must hold before going on, since the cases below cut their expected bytes out of full by
    // frame number.
    ASSERT_EQ(info.frameCount, 88200);
    // Mono at 16 bits makes 2 bytes a frame, so --start 22050 corresponds to byte 44100 of the
    // samples.
    const size_t frameByteCount = size_t(info.channelCount * info.bitsPerSample / 8);
    // start and frames give the slice of the full import that the arguments must yield. The last
    // two cases sit on the edge: 88199 is the last frame, and 88200 is just past it, which must
    // succeed with no frames at all.
    const struct {
        std::vector<std::string> args;
        size_t start, frames;
    } cases[] = {{{"--start", "44100"}, 44100, 44100},
                 {{"--length", "1000"}, 0, 1000},
                 {{"--start", "22050", "--length", "4410"}, 22050, 4410},
                 {{"--start", "1", "--length", "1"}, 1, 1},
                 {{"--start", "88199"}, 88199, 1},
                 {{"--start", "88200"}, 88200, 0}};
    for (const auto& c : cases) {
        // part.wav already exists from the second case on, hence -y.
        std::vector<std::string> args = {"import", "-y", PathOf("tone.mp3"), PathOf("part.wav")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult result = RunOk(args);
        EXPECT_EQ(ProbeSound(PathOf("part.wav")).frameCount, int64_t(c.frames)) << result.out;
        // Compared inside EXPECT_TRUE so that a mismatch does not print the samples. For a start
        // of 88200 the offset equals the size of full, which substr accepts and answers with an
        // empty string; a larger one would throw.
        EXPECT_TRUE(WavData(ReadFileBytes(PathOf("part.wav"))) ==
                    full.substr(c.start * frameByteCount, c.frames * frameByteCount))
            << result.out;
    }
}

// A VBR file without a header (made by lame) announces a length estimated from its first, loud frame: far too
// short. The import still reads the whole stream.
TEST_F(Conversion, ImportReadsPastAnUnderestimatedLength) {
    const int sampleRate = 44100;
    std::vector<float> samples = Tone(2, sampleRate, 3.0);  // 0.5 s of noise, then a faint tone
    for (float& sample : samples) sample *= 0.002f;
    // A fixed start value gives the same noise on each run, and unsigned overflow wraps in a
    // defined way.
    uint32_t state = 12345;
    // Samples of the two channels are interleaved, so 44100 of them are 22050 frames, or half a
    // second.
    for (size_t i = 0; i < size_t(sampleRate); ++i) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits, less 2^23 and divided by 2^23, lie from -1 to just under 1, and the
        // factor brings them within 0.8 either way. A state of 0 gives -0.8.
        samples[i] = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23) * 0.8f;
    }
    WriteWav(PathOf("loud_then_quiet.wav"), 2, sampleRate, samples);
    // -t keeps lame from writing its header frame, so the file does not state its length; the
    // quotes keep the paths whole in the shell.
    const std::string lame = "lame -S -V 0 -t '" + PathOf("loud_then_quiet.wav") + "' '" + PathOf("vbr.mp3") + "'";
    // The echo runs only if lame succeeds, which turns its exit status into text that can be
    // compared.
    ASSERT_EQ(Shell(lame + " 2>/dev/null && echo ok"), "ok\n");
    const int64_t announced =
        std::stoll(InfoValue(RunOk({"info", "--attributes", PathOf("vbr.mp3")}).out, "MediaFrameCount"));
    RunOk({"import", PathOf("vbr.mp3"), PathOf("vbr.wav")});
    const int64_t decoded = ProbeSound(PathOf("vbr.wav")).frameCount;
    EXPECT_LT(announced, 3 * sampleRate);  // what makes the case
    EXPECT_GE(decoded, 3 * sampleRate);    // all of it, with the encoder's delay and padding
    // The excess may be under four MP3 frames of 1152 samples: 132300 frames must come out as
    // fewer than 136908.
    EXPECT_LT(decoded, 3 * sampleRate + 4 * 1152);
}

// Other encoders' files come trimmed by their LAME tag, as mpg123 decodes them, unless --no-gapless.
TEST_F(Conversion, ImportIsGaplessUnlessAskedNotTo) {
    const std::string tone = MakeTone("tone.wav", 2, 44100, 1.0);
    ASSERT_EQ(Shell("lame --quiet -b 128 '" + tone + "' '" + PathOf("lame.mp3") + "' && echo ok"), "ok\n");
    // mpg123 writes raw 32-bit floats to standard output, so a stereo frame is 8 bytes: 352800
    // bytes make 44100 frames.
    const int64_t mpg123Frames =
        std::stoll(Shell("mpg123 -q -e f32 -s '" + PathOf("lame.mp3") + "' 2>/dev/null | wc -c")) / 8;
    ASSERT_EQ(mpg123Frames, 44100) << "lame's tag states the source length";

    RunOk({"import", PathOf("lame.mp3"), PathOf("gapless.wav")});
    EXPECT_EQ(ProbeSound(PathOf("gapless.wav")).frameCount, mpg123Frames);
    EXPECT_EQ(InfoValue(RunOk({"info", "--attributes", PathOf("lame.mp3")}).out, "MediaFrameCount"), "44100");

    RunOk({"import", "--no-gapless", PathOf("lame.mp3"), PathOf("plain.wav")});
    const int64_t plainFrames = ProbeSound(PathOf("plain.wav")).frameCount;
    EXPECT_GT(plainFrames, mpg123Frames + 1000) << "delay and padding kept";
    // info takes --no-gapless too, and the length it announces must change along with the
    // import's.
    EXPECT_NE(InfoValue(RunOk({"info", "--attributes", "--no-gapless", PathOf("lame.mp3")}).out, "MediaFrameCount"),
              "44100");
    EXPECT_EQ(RunOk({"info", "--attributes", PathOf("lame.mp3")}).out.find("Gapless"), std::string::npos)
        << "the request is the program's, not an attribute the reader published";
}

TEST_F(Conversion, ExportedTagIsReadBack) {
    RunOk({"export", MakeTone("tone.wav", 2, 44100, 0.5), PathOf("tagged.mp3"), "--title", "Morning", "--artist",
           "Ann Other", "--album", "Days", "--year", "2024", "--track", "7", "--genre", "rock", "--comment", "first"});
    const std::string bytes = ReadFileBytes(PathOf("tagged.mp3"));
    // Stops the test before the subtraction below, which would wrap around for a file shorter than
    // 128 bytes.
    ASSERT_GT(bytes.size(), 128u);
    // An ID3v1 tag is the last 128 bytes of a file and begins with "TAG".
    EXPECT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
    const ProgramResult info = RunOk({"info", "--attributes", PathOf("tagged.mp3")});
    EXPECT_EQ(InfoValue(info.out, "MediaTrackTitle"), "Morning");
    EXPECT_EQ(InfoValue(info.out, "MediaArtist"), "Ann Other");
    EXPECT_EQ(InfoValue(info.out, "MediaAlbum"), "Days");
    EXPECT_EQ(InfoValue(info.out, "MediaComment"), "first");
    // Given as "rock" in lower case, it must be read back with a capital.
    EXPECT_EQ(InfoValue(info.out, "MediaGenre"), "Rock");
    EXPECT_EQ(InfoValue(info.out, "MediaTrackNumber"), "7");
    EXPECT_EQ(InfoValue(info.out, "MediaReleaseDate"), "year 2024");
}

TEST_F(Conversion, ExportWithoutTagEndsWithAudio) {
    RunOk({"export", MakeTone("tone.wav", 2, 44100, 0.5), PathOf("plain.mp3"), "--no-tag"});
    const std::string bytes = ReadFileBytes(PathOf("plain.mp3"));
    EXPECT_NE(bytes.substr(bytes.size() - 128, 3), "TAG");
    // An absent attribute and an empty one both give "", so either passes.
    EXPECT_EQ(InfoValue(RunOk({"info", "--attributes", PathOf("plain.mp3")}).out, "MediaTrackTitle"), "");
}

// The tag command appends a tag once, then replaces it in place, keeping the fields not given.
TEST_F(Conversion, TagAppendsThenReplaces) {
    RunOk({"export", MakeTone("tone.wav", 2, 44100, 0.5), PathOf("song.mp3"), "--no-tag"});
    // The size without a tag, against which both tag runs below are measured.
    const size_t plainSize = ReadFileBytes(PathOf("song.mp3")).size();

    RunOk({"tag", PathOf("song.mp3"), "--title", "One", "--artist", "Band", "--track", "3"});
    std::string bytes = ReadFileBytes(PathOf("song.mp3"));
    EXPECT_EQ(bytes.size(), plainSize + 128);
    EXPECT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");

    RunOk({"tag", PathOf("song.mp3"), "--artist", "Other Band", "--genre", "Jazz"});
    bytes = ReadFileBytes(PathOf("song.mp3"));
    // Still one tag of 128 bytes; a second one appended would make it 256.
    EXPECT_EQ(bytes.size(), plainSize + 128);
    const ProgramResult info = RunOk({"info", "--attributes", PathOf("song.mp3")});
    EXPECT_EQ(InfoValue(info.out, "MediaTrackTitle"), "One");
    EXPECT_EQ(InfoValue(info.out, "MediaArtist"), "Other Band");
    EXPECT_EQ(InfoValue(info.out, "MediaTrackNumber"), "3");
    EXPECT_EQ(InfoValue(info.out, "MediaGenre"), "Jazz");
    // The audio is untouched: it still decodes to the same length.
    EXPECT_EQ(InfoValue(info.out, "MediaFrameCount"), "22050");
}

TEST_F(Conversion, InfoAsJsonListsWhatOpenPublishesInOrder) {
    RunOk({"export", MakeTone("tone.wav", 1, 32000, 1.0), PathOf("mono.mp3"), "--bitrate", "64", "--title", "Q"});
    const ProgramResult info = RunOk({"info", "--json", PathOf("mono.mp3")});
    // ordered_json keeps the keys in the order of the text. The plain json type sorts them by
    // name, which would make the checks of the first and last key meaningless.
    const auto json = nlohmann::ordered_json::parse(info.out);
    EXPECT_EQ(json["file"], PathOf("mono.mp3"));
    const auto& attributes = json["attributes"];
    EXPECT_EQ(attributes["AudioChannels"], 1);
    EXPECT_EQ(attributes["AudioSampleRate"], 32000.0);
    EXPECT_EQ(attributes["AudioSampleSize"], 32);
    // One channel of 32-bit samples makes 4 bytes a frame.
    EXPECT_EQ(attributes["AudioFrameSize"], 4);
    EXPECT_EQ(attributes["MediaFrameCount"], 32000);
    // std::stoi reads the number at the start of the text and stops at the first character that is
    // no digit.
    EXPECT_NEAR(std::stoi(attributes["AudioInfo"].get<std::string>()), 64, 5);
    EXPECT_EQ(attributes["MediaTrackTitle"], "Q");
    // The tag's media attributes come before the format attributes.
    std::vector<std::string> keys;
    for (const auto& item : attributes.items()) keys.push_back(item.key());
    // front() and back() are undefined on an empty vector, so the test must end here if there are
    // no keys.
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), "MediaTrackTitle");
    EXPECT_EQ(keys.back(), "AudioInfo");
}

// Arguments for the settings command with the texts its output must and must not contain. An empty
// list checks nothing.
struct ViewCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
    int exitCode = 0;  // a source MP3 cannot take is shown, then refused
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name << ": " << Quoted(c.args); }

class SettingsView : public CliTest, public ::testing::WithParamInterface<ViewCase> {};

// Calls Run and not RunOk, because the surround case is meant to end with status 1; its error text
// is still looked for on standard output.
TEST_P(SettingsView, RendersTheModulesView) {
    std::vector<std::string> args = {"settings"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    for (const std::string& text : GetParam().shown)
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    for (const std::string& text : GetParam().notShown)
        EXPECT_EQ(result.out.find(text), std::string::npos) << text << "\n" << result.out;
}

// The closing brace in "44.100 kHz}" pins the end of the menu: at 96 kbit/s no 48 kHz entry may
// follow, even for a 48000 Hz source. Mono must offer one bit rate more than stereo, 19 against
// 18.
INSTANTIATE_TEST_SUITE_P(
    Cli, SettingsView,
    ::testing::Values(
        ViewCase{"StereoDefaults",
                 {},
                 {"Bit Rate", "slider bitrate: 128", "of 18)", "44.100 kHz", "High Quality Mode", "Insert ID3 Tag"},
                 {"Invalid input"}},
        ViewCase{"MonoOffersNineteen", {"--channels", "1"}, {"of 19)"}, {}},
        ViewCase{"SurroundShowsTheError",
                 {"--channels", "6"},
                 {"Invalid input. MP3 only supports mono and stereo channels."},
                 {"slider"},
                 1},
        ViewCase{"BitRateRefillsTheMenu",
                 {"--bitrate", "96", "--rate", "48000"},
                 {"32.000 kHz | 44.100 kHz}"},
                 {"48.000 kHz"}},
        ViewCase{"TagEditor", {"--edit-tag", "--title", "Shown"}, {"Setup ID3 Tag", "Shown", "Blues"}, {}}),
    CaseName());

}  // namespace
}  // namespace cli_test
