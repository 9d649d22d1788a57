// A text frame far longer than any real tag needs (the crafted genre of a megabyte that TagLib parsed for minutes)
// is read cut short and written back byte for byte; real frames, however large, pass whole both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"
#include "tests/support/id3v2_builder.h"

namespace cli_test {
namespace {

using namespace id3v2test;

// The frame as a writer put it: "(1)" 333,333 times, 1 MB of genre refinements.
const std::string kCraftedGenre = Text(Frame(3, "TCON", Latin1(Repeated("(1)", 333333))));

class BoundedTags : public CliTest {
protected:
    // An MP3 of lame's with an ID3v2 tag of `frames` in front.
    std::string MakeMp3(const std::string& name, int version, const Bytes& frames) {
        const std::string plain = PathOf("plain.mp3");
        if (!FileExists(plain)) Shell("lame --quiet " + MakeTone("tone.wav", 2, 44100, 1) + " " + plain);
        WriteFileBytes(PathOf(name), Text(Tag(version, 0, frames, 256)) + ReadFileBytes(plain));
        return PathOf(name);
    }
};

// Every command that reads the tag gets through the crafted file and shows its genre; tag and gain keep the
// frame as it stood, and a change that would write it anew (another version) is refused with the file as it was.
TEST_F(BoundedTags, TheCraftedGenreIsReadCutAndKeptWhole) {
    const Bytes frames = Cat({Frame(3, "TIT2", Latin1("Crafted")), Bytes(kCraftedGenre.begin(), kCraftedGenre.end())});
    const std::string crafted = MakeMp3("crafted.mp3", 3, frames);

    const ProgramResult info = RunOk({"info", crafted});
    EXPECT_EQ(InfoValue(info.out, "  genre"), "Classic Rock") << info.out;

    const std::string tagged = PathOf("tagged.mp3");
    WriteFileBytes(tagged, ReadFileBytes(crafted));
    RunOk({"tag", tagged, "--title", "Changed"});
    EXPECT_NE(ReadFileBytes(tagged).find(kCraftedGenre), std::string::npos);
    EXPECT_EQ(InfoValue(RunOk({"info", tagged}).out, "  title"), "Changed");

    RunOk({"gain", tagged});
    EXPECT_NE(ReadFileBytes(tagged).find(kCraftedGenre), std::string::npos);
    EXPECT_NE(RunOk({"info", tagged}).out.find("REPLAYGAIN_TRACK_GAIN"), std::string::npos);

    const std::string before = ReadFileBytes(tagged);
    const ProgramResult refused = Run({"tag", tagged, "--id3v2-version", "4"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("TCON frame of 1000010 bytes is longer than any real tag needs"), std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFileBytes(tagged), before);
    // Changing the frame itself replaces it.
    RunOk({"tag", tagged, "--id3v2-version", "4", "--genre", "Jazz"});
    EXPECT_EQ(ReadFileBytes(tagged).find(kCraftedGenre), std::string::npos);

    RunOk({"import", crafted, PathOf("crafted.wav")});
}

std::string Number32(uint32_t value, bool bigEndian) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[bigEndian ? 3 - i : i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A RIFF or FORM file with the tag as one more chunk, the file's size to match.
std::string WithChunk(const std::string& file, const std::string& name, const std::string& tag, bool bigEndian) {
    std::string whole = file + name + Number32(uint32_t(tag.size()), bigEndian) + tag;
    if (tag.size() % 2) whole += '\0';
    return whole.replace(4, 4, Number32(uint32_t(whole.size() - 8), bigEndian));
}

struct PlaceCase {
    const char* name;
    const char* fileName;
    // The file with the crafted tag where TagLib reads one: `tag`, a tone as WAV, AIFF and FLAC.
    std::string (*make)(const std::string& tag, const std::string& wav, const std::string& aiff,
                        const std::string& flac);
};

class CraftedPlaces : public BoundedTags, public ::testing::WithParamInterface<PlaceCase> {};

// The crafted tag in every source of export where TagLib looks for one: read cut, and the MP3's tag stays small
// (it grew fourfold).
TEST_P(CraftedPlaces, AreReadCut) {
    const PlaceCase& c = GetParam();
    const std::string wav = MakeTone("plain.wav", 2, 44100, 1);
    const std::string tag =
        Text(Tag(3, 0, Cat({Frame(3, "TIT2", Latin1("Crafted")), Bytes(kCraftedGenre.begin(), kCraftedGenre.end())})));
    Shell("sox " + wav + " " + PathOf("plain.aiff") + " && flac -s -f " + wav + " -o " + PathOf("plain.flac") +
          " && lame --quiet " + wav + " " + PathOf("plain.mp3"));
    const std::string crafted = PathOf(c.fileName);
    WriteFileBytes(crafted, c.make(tag, ReadFileBytes(wav), ReadFileBytes(PathOf("plain.aiff")),
                                   ReadFileBytes(PathOf("plain.flac"))));
    RunOk({"export", crafted, PathOf("out.mp3"), "--id3v2"});
    // One genre: TagLib spells each of the 1,365 refinements it is given as the list's name.
    const std::string out = ReadFileBytes(PathOf("out.mp3"));
    EXPECT_LT(out.size(), ReadFileBytes(PathOf("plain.mp3")).size() + 4096);
    EXPECT_EQ(out.find("Classic Rock", out.find("Classic Rock") + 1), std::string::npos);
    const std::string info = RunOk({"info", PathOf("out.mp3")}).out;
    EXPECT_EQ(InfoValue(info, "  title"), "Crafted") << info;
    EXPECT_EQ(InfoValue(info, "  genre"), "Classic Rock") << info;
}

using S = const std::string&;
INSTANTIATE_TEST_SUITE_P(
    Cli, CraftedPlaces,
    ::testing::Values(
        PlaceCase{"WavChunk", "crafted.wav", [](S tag, S wav, S, S) { return WithChunk(wav, "id3 ", tag, false); }},
        PlaceCase{"AiffChunk", "crafted.aiff", [](S tag, S, S aiff, S) { return WithChunk(aiff, "ID3 ", tag, true); }},
        PlaceCase{"FlacStart", "crafted.flac", [](S tag, S, S, S flac) { return tag + flac; }}),
    CaseName());

// A picture of megabytes, long lyrics, a cue sheet and a comment near the bound: tag and gain change only their
// own frames, and every other frame's bytes are in the file afterwards; info shows them whole.
TEST_F(BoundedTags, RealFramesStayLossless) {
    const Bytes picture = Cat({{0}, Ascii("image/png"), {0, 3, 0}, Ascii("\x89PNG\r\n\x1a\n"), Bytes(3 << 20, 0x42)});
    const std::vector<Bytes> kept = {
        Frame(4, "APIC", picture),
        Frame(4, "USLT", Cat({{3}, Ascii("eng"), {0}, Ascii(Repeated("la la la\n", 40000))})),
        Frame(4, "TXXX", Cat({{3}, Ascii("CUESHEET"), {0}, Ascii(Repeated("TRACK 01 AUDIO\n", 4000))})),
        Frame(4, "COMM", Cat({{1}, Ascii("eng"), {0xFF, 0xFE, 0, 0}, Utf16(std::u16string(30000, u'\u00e9'), false)})),
        Frame(4, "TCON", Latin1("(17)(4)Eurodisco")),
    };
    Bytes frames = Frame(4, "TIT2", Latin1("Real"));
    for (const Bytes& frame : kept) frames = Cat({frames, frame});
    const std::string mp3 = MakeMp3("real.mp3", 4, frames);

    RunOk({"tag", mp3, "--title", "Still real"});
    RunOk({"gain", mp3});
    const std::string after = ReadFileBytes(mp3);
    for (const Bytes& frame : kept) EXPECT_NE(after.find(Text(frame)), std::string::npos) << Text(frame).substr(0, 4);
    const std::string info = RunOk({"info", mp3}).out;
    EXPECT_NE(info.find(std::to_string(picture.size() - 13) + " bytes"), std::string::npos) << info;
    EXPECT_EQ(InfoValue(info, "  title"), "Still real");
}

}  // namespace
}  // namespace cli_test
