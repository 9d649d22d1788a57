// mp3host import carries the MP3's tags into the file it writes, read back with mutagen (FLAC comments and
// pictures, the ID3v2 chunks of WAV and AIFF) and ffprobe (WAV's LIST INFO); the samples are those of an import
// without tags, and FLAC's own decoder checks the file.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>
#include <sstream>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using Texts = std::map<std::string, std::string>;

// What mutagen reads: a FLAC file's comments ("title=..."; several values joined by " / ") and pictures
// ("picture=type mime width bytes"), an ID3v2 chunk's frames by their key.
Texts ReadWithMutagen(const std::string& path) {
    const std::string script = R"(
import sys, mutagen
m = mutagen.File(sys.argv[1])
if m is not None and m.tags is not None:
    if hasattr(m, "pictures"):
        for key in sorted(m.tags.keys()):
            print("%s=%s" % (key, " / ".join(m.tags[key])))
        for p in m.pictures:
            print("picture=%d %s %d %d" % (p.type, p.mime, p.width, len(p.data)))
    else:
        for f in m.tags.values():
            if f.FrameID == "APIC":
                print("%s=%d %s %d" % (f.HashKey, f.type, f.mime, len(f.data)))
            else:
                text = f.text if isinstance(f.text, str) else " / ".join(str(x) for x in f.text)
                print("%s=%s" % (f.HashKey, text))
)";
    std::istringstream lines(Shell("/usr/bin/python3 -c '" + script + "' " + Quote(path)));
    Texts texts;
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) texts[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return texts;
}

// The WAV file's LIST INFO fields as ffprobe names them.
Texts InfoFields(const std::string& path) {
    Texts texts;
    for (const auto& [key, value] : FfprobeTags(path)) texts[key] = value;
    return texts;
}

class ImportTags : public CliTest {
protected:
    // lame's MP3 with an ID3v2.4 tag as mutagen writes it: fields, album artist, disc, full date, comment,
    // ReplayGain, lyrics, a PNG cover, and what tells of the MP3's own encoding (the encoder's stamp, iTunes'
    // delay and padding), which stays behind.
    std::string MakeTagged() {
        const std::string mp3 = PathOf("tagged.mp3"), cover = PathOf("cover.png");
        Shell("lame --quiet " + Quote(MakeTone("tone.wav", 2, 44100, 1.0)) + " " + Quote(mp3));
        Shell("ffmpeg -nostdin -v quiet -y -f lavfi -i color=c=red:s=16x12 -frames:v 1 " + Quote(cover));
        Shell(
            "/usr/bin/python3 -c 'import sys\n"
            "from mutagen.id3 import ID3, TIT2, TPE1, TPE2, TALB, TRCK, TPOS, TDRC, TCON, COMM, TXXX, USLT, APIC, "
            "TSSE\n"
            "t = ID3()\n"
            "t.add(TIT2(encoding=3, text=\"\\u00dcber \\u2013 Stra\\u00dfe\")); t.add(TPE1(encoding=3, "
            "text=\"Bj\\u00f6rk\"))\n"
            "t.add(TPE2(encoding=3, text=\"Various\")); t.add(TALB(encoding=3, text=\"Days\"))\n"
            "t.add(TRCK(encoding=3, text=\"3/12\")); t.add(TPOS(encoding=3, text=\"1/2\"))\n"
            "t.add(TDRC(encoding=3, text=\"2024-05-17\")); t.add(TCON(encoding=3, text=\"Jazz\"))\n"
            "t.add(COMM(encoding=3, lang=\"eng\", desc=\"\", text=\"a comment\"))\n"
            "t.add(COMM(encoding=3, lang=\"eng\", desc=\"iTunSMPB\", text=\" 00000000 00000210 000003A4\"))\n"
            "t.add(TXXX(encoding=3, desc=\"REPLAYGAIN_TRACK_GAIN\", text=\"-6.52 dB\"))\n"
            "t.add(USLT(encoding=3, lang=\"eng\", desc=\"\", text=\"la la\"))\n"
            "t.add(TSSE(encoding=3, text=\"LAME 3.100\"))\n"
            "t.add(APIC(encoding=3, mime=\"image/png\", type=3, desc=\"\", data=open(sys.argv[2], \"rb\").read()))\n"
            "t.save(sys.argv[1], v2_version=4)' " +
            Quote(mp3) + " " + Quote(cover));
        return mp3;
    }
    std::string PngBytes() { return std::to_string(ReadFileBytes(PathOf("cover.png")).size()); }
    // The samples sox decodes from the file, as raw bytes.
    std::string Samples(const std::string& path) { return Shell("sox " + Quote(path) + " -t raw -e signed -b 16 -"); }
};

TEST_F(ImportTags, FlacGetsVorbisCommentsAndPictures) {
    const std::string mp3 = MakeTagged(), flac = PathOf("out.flac");
    RunOk({"-q", "import", mp3, flac});
    const Texts expected = {
        {"title", "Über – Straße"},
        {"artist", "Björk"},
        {"albumartist", "Various"},
        {"album", "Days"},
        {"date", "2024-05-17"},
        {"tracknumber", "3"},
        {"tracktotal", "12"},
        {"discnumber", "1"},
        {"disctotal", "2"},
        {"genre", "Jazz"},
        {"comment", "a comment"},
        {"lyrics", "la la"},
        {"replaygain_track_gain", "-6.52 dB"},
        {"picture", "3 image/png 16 " + PngBytes()},
    };
    EXPECT_EQ(ReadWithMutagen(flac), expected);
    EXPECT_EQ(Shell("flac -s -t " + Quote(flac) + " 2>&1"), "") << "FLAC's own decoder finds fault with it";
    // Room is left behind the blocks, so that taggers change them in place.
    EXPECT_NE(Shell("metaflac --list --block-type=PADDING " + Quote(flac)), "");

    RunOk({"-q", "-y", "import", "--no-tag", mp3, PathOf("bare.flac")});
    EXPECT_EQ(ReadWithMutagen(PathOf("bare.flac")), Texts());
    EXPECT_EQ(Samples(flac), Samples(PathOf("bare.flac")));
}

struct ChunkCase {
    const char* name;
    const char* extension;
};

void PrintTo(const ChunkCase& c, std::ostream* out) { *out << c.name; }

class ChunkTags : public ImportTags, public ::testing::WithParamInterface<ChunkCase> {};

// WAV and AIFF hold an ID3v2 tag of everything in a chunk; WAV also the fields of LIST INFO that Windows and
// FFmpeg read, AIFF its own text chunks.
TEST_P(ChunkTags, HoldAnID3v2TagOfEverything) {
    const std::string mp3 = MakeTagged(), out = PathOf(std::string("out.") + GetParam().extension);
    RunOk({"-q", "import", mp3, out});
    const Texts frames = ReadWithMutagen(out);
    const Texts expected = {
        {"TIT2", "Über – Straße"},
        {"TPE1", "Björk"},
        {"TPE2", "Various"},
        {"TALB", "Days"},
        {"TDRC", "2024-05-17"},
        {"TRCK", "3/12"},
        {"TPOS", "1/2"},
        {"TCON", "Jazz"},
        {"COMM::XXX", "a comment"},
        {"USLT::XXX", "la la"},
        {"TXXX:REPLAYGAIN_TRACK_GAIN", "-6.52 dB"},
        {"APIC:", "3 image/png " + PngBytes()},
    };
    EXPECT_EQ(frames, expected);
    if (std::string(GetParam().extension) == "wav") {
        const Texts info = InfoFields(out);
        for (const auto& [key, value] : Texts{{"title", "Über – Straße"},
                                              {"artist", "Björk"},
                                              {"album", "Days"},
                                              {"date", "2024-05-17"},
                                              {"genre", "Jazz"},
                                              {"comment", "a comment"},
                                              {"track", "3"}})
            EXPECT_EQ(info.count(key) ? info.at(key) : "(none)", value) << key;
    }
    if (std::string(GetParam().extension) == "aiff") {
        EXPECT_EQ(InfoFields(out)["author"], "Björk") << "AIFF's own AUTH chunk, which FFmpeg names so";
    }
    const std::string bare = PathOf(std::string("bare.") + GetParam().extension);
    RunOk({"-q", "import", "--no-tag", mp3, bare});
    EXPECT_EQ(ReadWithMutagen(bare), Texts());
    EXPECT_EQ(Samples(out), Samples(bare));
    EXPECT_EQ(Shell("soxi -s " + Quote(out)), Shell("soxi -s " + Quote(bare)));
}

INSTANTIATE_TEST_SUITE_P(Types, ChunkTags, ::testing::Values(ChunkCase{"wav", "wav"}, ChunkCase{"aiff", "aiff"}),
                         CaseName());

// An MP3 with only an ID3v1 tag carries its fields; the ID3v2 tag's fields win where both have one.
TEST_F(ImportTags, ID3v1FieldsAreCarriedWhereTheID3v2TagHasNone) {
    const std::string mp3 = PathOf("old.mp3");
    Shell("lame --quiet --id3v1-only --tt Old --ta Someone --tl Record --ty 1999 --tn 4 --tg Rock " +
          Quote(MakeTone("tone.wav", 1, 22050, 0.5)) + " " + Quote(mp3));
    RunOk({"-q", "import", mp3, PathOf("old.flac")});
    EXPECT_EQ(ReadWithMutagen(PathOf("old.flac")), (Texts{{"album", "Record"},
                                                          {"artist", "Someone"},
                                                          {"date", "1999"},
                                                          {"genre", "Rock"},
                                                          {"title", "Old"},
                                                          {"tracknumber", "4"}}));
    Shell("id3v2 -2 --TIT2 New --TPE2 Band " + Quote(mp3));
    RunOk({"-q", "import", mp3, PathOf("both.flac")});
    const Texts both = ReadWithMutagen(PathOf("both.flac"));
    EXPECT_EQ(both.at("title"), "New");
    EXPECT_EQ(both.at("albumartist"), "Band");
    EXPECT_EQ(both.at("artist"), "Someone");
}

// FFmpeg carries an MP3's frames into FLAC under its own names: every value it carries is among ours, a "3/12" as
// its number and total, but what tells of the MP3's own encoding.
TEST_F(ImportTags, EveryValueFfmpegCarriesIntoFlacIsCarried) {
    const std::string mp3 = MakeTagged(), ours = PathOf("ours.flac"), theirs = PathOf("theirs.flac");
    Shell(
        "/usr/bin/python3 -c 'import sys\n"
        "from mutagen.id3 import ID3, TCOM, TCOP, TPUB, TBPM, TSRC, TIT1, TPE3\n"
        "t = ID3(sys.argv[1])\n"
        "for f in (TCOM(text=\"Composer\"), TCOP(text=\"Copyright Line\"), TPUB(text=\"Label\"), "
        "TBPM(text=\"120\"), TSRC(text=\"XX0000000001\"), TIT1(text=\"Group\"), TPE3(text=\"Conductor\")):\n"
        "    f.encoding = 3; t.add(f)\n"
        "t.save(sys.argv[1], v2_version=4)' " +
        Quote(mp3));
    RunOk({"-q", "import", mp3, ours});
    Shell("ffmpeg -nostdin -v error -i " + Quote(mp3) + " " + Quote(theirs));
    std::set<std::string> ourValues;
    for (const auto& [key, value] : FfprobeTags(ours)) ourValues.insert(value);
    size_t compared = 0;
    for (const auto& [key, value] : FfprobeTags(theirs)) {
        if (key == "encoder" || key == "iTunSMPB") continue;  // the MP3's encoding, not the recording's
        const size_t slash = value.find('/');
        const bool numberAndTotal = slash != std::string::npos && (key == "track" || key == "disc");
        for (const std::string& part : numberAndTotal
                                           ? std::vector<std::string>{value.substr(0, slash), value.substr(slash + 1)}
                                           : std::vector<std::string>{value}) {
            EXPECT_EQ(ourValues.count(part), 1u) << key << "=" << part;
            ++compared;
        }
    }
    EXPECT_GT(compared, 15u);
}

// A crafted genre of one ID3v1 reference repeated many times is one genre in the output, not thousands.
TEST_F(ImportTags, ARepeatedGenreIsCarriedOnce) {
    const std::string mp3 = PathOf("crafted.mp3");
    Shell("lame --quiet " + Quote(MakeTone("tone.wav", 1, 22050, 0.3)) + " " + Quote(mp3));
    Shell(
        "/usr/bin/python3 -c 'import sys\n"
        "from mutagen.id3 import ID3, TCON\n"
        "t = ID3(); t.add(TCON(encoding=0, text=\"(17)\" * 1000)); t.save(sys.argv[1], v2_version=3)' " +
        Quote(mp3));
    RunOk({"-q", "import", mp3, PathOf("crafted.flac")});
    RunOk({"-q", "import", mp3, PathOf("crafted.wav")});
    EXPECT_EQ(ReadWithMutagen(PathOf("crafted.flac")), (Texts{{"genre", "Rock"}}));
    EXPECT_EQ(ReadWithMutagen(PathOf("crafted.wav")), (Texts{{"TCON", "Rock"}}));
}

}  // namespace
}  // namespace cli_test
