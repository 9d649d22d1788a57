// mp3host tag changes what it is given and nothing else; what it writes is read back with mutagen and
// the id3v2 tool, and the audio between the tags is compared byte for byte.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using Frames = std::map<std::string, std::string>;

// The ID3v2 frames mutagen reads, as they stand (a 2.3 tag's TYER stays TYER), by mutagen's key; "" for the
// version when there is no tag. Pictures as "type MIME bytes".
struct ID3v2Reading {
    std::string version;
    Frames frames;
};

ID3v2Reading ReadWithMutagen(const std::string& path) {
    const std::string script = R"(
import sys
from mutagen.id3 import ID3, ID3NoHeaderError
try:
    t = ID3(sys.argv[1], load_v1=False, translate=False)
except ID3NoHeaderError:
    sys.exit(0)
print("2.%d" % t.version[1])
for f in t.values():
    if f.FrameID == "APIC":
        print("%s=%d %s %d" % (f.HashKey, f.type, f.mime, len(f.data)))
    else:
        text = f.text if isinstance(f.text, str) else " / ".join(str(x) for x in f.text)
        print("%s=%s" % (f.HashKey, text.replace("\n", "|")))
)";
    std::istringstream lines(Shell("/usr/bin/python3 -c '" + script + "' '" + path + "'"));
    ID3v2Reading reading;
    std::getline(lines, reading.version);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        reading.frames[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return reading;
}

// The bytes of the ID3v2 tag a file starts with.
size_t ID3v2ByteCount(const std::string& bytes) {
    if (bytes.compare(0, 3, "ID3") != 0) return 0;
    return 10 + ((size_t(bytes[6]) << 21) | (size_t(bytes[7]) << 14) | (size_t(bytes[8]) << 7) | size_t(bytes[9]));
}

// The file's parts: ID3v2 tag, audio, ID3v1 block (empty when absent).
struct Parts {
    std::string id3v2, audio, id3v1;
};
Parts Split(const std::string& bytes) {
    Parts parts;
    parts.id3v2 = bytes.substr(0, ID3v2ByteCount(bytes));
    const bool v1 = bytes.size() >= parts.id3v2.size() + 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0;
    parts.id3v1 = v1 ? bytes.substr(bytes.size() - 128) : std::string();
    parts.audio = bytes.substr(parts.id3v2.size(), bytes.size() - parts.id3v2.size() - parts.id3v1.size());
    return parts;
}

ino_t InodeOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class TagEdit : public CliTest {
protected:
    // lame's MP3 without tags.
    std::string MakePlain(const std::string& name) {
        const std::string mp3 = PathOf(name);
        Shell("lame --quiet " + Quote(MakeTone("tone.wav", 1, 44100, 0.3)) + " " + Quote(mp3));
        return mp3;
    }
    // As another tagger leaves a file: an ID3v2.3 tag with lyrics and ReplayGain beside the fields, and an
    // ID3v1 tag in Latin-1.
    std::string MakeTagged(const std::string& name) {
        const std::string mp3 = MakePlain(name);
        Shell(
            "/usr/bin/python3 -c '"
            "import sys\n"
            "from mutagen.id3 import ID3, TIT2, TPE1, TRCK, TYER, COMM, TXXX, USLT\n"
            "t = ID3()\n"
            "t.add(TIT2(encoding=1, text=\"Title\")); t.add(TPE1(encoding=1, text=\"Bj\\u00f6rk\"))\n"
            "t.add(TRCK(encoding=1, text=\"5/12\")); t.add(TYER(encoding=1, text=\"2001\"))\n"
            "t.add(COMM(encoding=1, lang=\"eng\", desc=\"\", text=\"a comment\"))\n"
            "t.add(TXXX(encoding=1, desc=\"REPLAYGAIN_TRACK_GAIN\", text=\"-6.00 dB\"))\n"
            "t.add(USLT(encoding=1, lang=\"eng\", desc=\"\", text=\"la la\\nla\"))\n"
            "t.save(sys.argv[1], v1=2, v2_version=3)' " +
            Quote(mp3));
        return mp3;
    }
};

// What a table case changes: frames set and removed, ID3v1 bytes put at their offsets.
struct EditCase {
    const char* name;
    std::vector<std::string> args;
    std::string version;  // of the ID3v2 tag afterwards; "" none
    Frames set;
    std::vector<std::string> removed;
    std::vector<std::pair<size_t, std::string>> id3v1Bytes;  // over the old block (a new one: "TAG", zeros, 255)
    bool inPlace;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class TaggedEdits : public TagEdit, public ::testing::WithParamInterface<EditCase> {};

// Every frame and ID3v1 byte that the case does not name stays as it was, and the audio too.
TEST_P(TaggedEdits, ChangeOnlyWhatIsGiven) {
    const EditCase& c = GetParam();
    const std::string mp3 = MakeTagged("song.mp3");
    const std::string before = ReadFileBytes(mp3);
    const ID3v2Reading old = ReadWithMutagen(mp3);
    ASSERT_EQ(old.version, "2.3");
    ASSERT_EQ(old.frames.at("TPE1"), "Björk");
    const ino_t inode = InodeOf(mp3);

    std::vector<std::string> args = {"tag", mp3};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunOk(args);

    const std::string after = ReadFileBytes(mp3);
    const ID3v2Reading now = ReadWithMutagen(mp3);
    Frames expected = old.frames;
    for (const std::string& key : c.removed) expected.erase(key);
    for (const auto& [key, value] : c.set) expected[key] = value;
    EXPECT_EQ(now.version, c.version);
    EXPECT_EQ(now.frames, expected);
    std::string id3v1 = Split(before).id3v1;
    for (const auto& [offset, bytes] : c.id3v1Bytes) id3v1.replace(offset, bytes.size(), bytes);
    EXPECT_EQ(Split(after).id3v1, id3v1);
    EXPECT_EQ(Split(after).audio, Split(before).audio);
    EXPECT_EQ(InodeOf(mp3) == inode, c.inPlace);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, TaggedEdits,
    ::testing::Values(EditCase{"Year", {"--year", "2022"}, "2.3", {{"TYER", "2022"}}, {}, {{93, "2022"}}, true},
                      EditCase{
                          "TrackKeepsItsTotal", {"--track", "3"}, "2.3", {{"TRCK", "3/12"}}, {}, {{126, "\x03"}}, true},
                      EditCase{"TrackAndDiscWithTotals",
                               {"--track", "7/9", "--disc", "1/2"},
                               "2.3",
                               {{"TRCK", "7/9"}, {"TPOS", "1/2"}},
                               {},
                               {{126, "\x07"}},
                               true},
                      EditCase{"DateIn23",
                               {"--year", "2024-05-17"},
                               "2.3",
                               {{"TYER", "2024"}, {"TDAT", "1705"}},
                               {},
                               {{93, "2024"}},
                               true},
                      EditCase{"DateIn24",
                               {"--year", "2024-05-17", "--id3v2-version", "4"},
                               "2.4",
                               {{"TDRC", "2024-05-17"}},
                               {"TYER"},
                               {{93, "2024"}},
                               true},
                      EditCase{"EmptyCommentRemovedFromBoth",
                               {"--comment", ""},
                               "2.3",
                               {},
                               {"COMM::eng"},
                               {{97, std::string(28, '\0')}},
                               true},
                      EditCase{"TitleInBoth",
                               {"--title", "Neu"},
                               "2.3",
                               {{"TIT2", "Neu"}},
                               {},
                               {{3, "Neu" + std::string(27, '\0')}},
                               true}),
    CaseName());

// A file without tags gets only what is given: no year, no genre, no ID3v2 tag unless something needs one.
TEST_F(TagEdit, NewTagsHoldOnlyWhatIsGiven) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string version;
        Frames frames;
        std::vector<std::pair<size_t, std::string>> id3v1Bytes;
    } cases[] = {
        {"title", {"--title", "T"}, "", {}, {{3, "T"}}},
        {"total", {"--track", "5/12"}, "2.4", {{"TRCK", "5/12"}}, {{126, "\x05"}}},
        {"2.3", {"--title", "T", "--id3v2-version", "3"}, "2.3", {{"TIT2", "T"}}, {{3, "T"}}},
        {"disc and date",
         {"--disc", "2/3", "--year", "2020-02-03"},
         "2.4",
         {{"TPOS", "2/3"}, {"TDRC", "2020-02-03"}},
         {{93, "2020"}}},
        {"disc only", {"--disc", "1"}, "2.4", {{"TPOS", "1"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mp3 = MakePlain("plain.mp3");
        const std::string audio = ReadFileBytes(mp3);
        std::vector<std::string> args = {"tag", mp3};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunOk(args);
        const ID3v2Reading reading = ReadWithMutagen(mp3);
        EXPECT_EQ(reading.version, c.version);
        EXPECT_EQ(reading.frames, c.frames);
        std::string id3v1;
        if (!c.id3v1Bytes.empty()) {
            id3v1 = "TAG" + std::string(124, '\0') + "\xff";
            for (const auto& [offset, bytes] : c.id3v1Bytes) id3v1.replace(offset, bytes.size(), bytes);
        }
        const Parts parts = Split(ReadFileBytes(mp3));
        EXPECT_EQ(parts.id3v1, id3v1);
        EXPECT_EQ(parts.audio, audio);
        if (c.version == "2.3") {
            EXPECT_NE(Shell("id3v2 -l " + Quote(mp3)).find("TIT2"), std::string::npos);
        }
    }
}

// Removal takes the tags named and leaves every other byte; emptying every field leaves no empty tags.
TEST_F(TagEdit, RemovalLeavesTheRestAsItWas) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool id3v2, id3v1;
    } cases[] = {
        {"v1", {"--remove", "v1"}, true, false},
        {"v2", {"--remove", "v2"}, false, true},
        {"all", {"--remove", "all"}, false, false},
        {"every field emptied",
         {"--title", "", "--artist", "", "--year", "", "--track", "0", "--comment", ""},
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mp3 = MakeTagged("song.mp3");
        const Parts before = Split(ReadFileBytes(mp3));
        std::vector<std::string> args = {"tag", mp3};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunOk(args);
        const Parts after = Split(ReadFileBytes(mp3));
        EXPECT_EQ(after.audio, before.audio);
        EXPECT_EQ(after.id3v1, c.id3v1 ? before.id3v1 : std::string());
        EXPECT_EQ(!after.id3v2.empty(), c.id3v2);
    }
    // The ID3v2 tag emptied of its last frames goes too.
    const std::string mp3 = MakePlain("plain.mp3");
    const std::string audio = ReadFileBytes(mp3);
    RunOk({"tag", mp3, "--track", "5/12"});
    RunOk({"tag", mp3, "--track", ""});
    EXPECT_EQ(ReadFileBytes(mp3), audio);
}

TEST_F(TagEdit, PicturesAreAddedReplacedAndListed) {
    const std::string mp3 = MakeTagged("song.mp3"), png = PathOf("cover.png"), jpeg = PathOf("back.jpg");
    Shell("ffmpeg -v quiet -y -f lavfi -i color=c=red:s=40x30 -frames:v 1 " + Quote(png));
    Shell("ffmpeg -v quiet -y -f lavfi -i color=c=blue:s=64x48 -frames:v 1 " + Quote(jpeg));
    const std::string pngBytes = std::to_string(ReadFileBytes(png).size());
    const std::string jpegBytes = std::to_string(ReadFileBytes(jpeg).size());
    const std::string audio = Split(ReadFileBytes(mp3)).audio;
    RunOk({"tag", mp3, "--picture", png, "--picture", jpeg + ":back"});
    Frames frames = ReadWithMutagen(mp3).frames;
    EXPECT_EQ(frames["APIC:"], "3 image/png " + pngBytes);
    EXPECT_EQ(frames["APIC:back cover"], "4 image/jpeg " + jpegBytes);
    EXPECT_EQ(frames["TXXX:REPLAYGAIN_TRACK_GAIN"], "-6.00 dB");
    const std::string info = RunOk({"info", mp3}).out;
    EXPECT_NE(info.find("picture  front cover, image/png, 40x30 pixels, " + pngBytes + " bytes"), std::string::npos)
        << info;
    EXPECT_NE(info.find("picture  back cover, image/jpeg, 64x48 pixels"), std::string::npos) << info;
    EXPECT_NE(info.find("lyrics   la la\n"), std::string::npos) << info;
    EXPECT_NE(info.find("text     REPLAYGAIN_TRACK_GAIN: -6.00 dB"), std::string::npos) << info;

    // A front cover replaces the front cover; --remove-pictures takes them all and nothing else.
    RunOk({"tag", mp3, "--picture", jpeg});
    frames = ReadWithMutagen(mp3).frames;
    EXPECT_EQ(frames["APIC:"], "3 image/jpeg " + jpegBytes);
    RunOk({"tag", mp3, "--remove-pictures"});
    frames = ReadWithMutagen(mp3).frames;
    EXPECT_EQ(frames.count("APIC:") + frames.count("APIC:back cover"), 0u);
    EXPECT_EQ(frames["USLT::eng"], "la la|la");
    EXPECT_EQ(Split(ReadFileBytes(mp3)).audio, audio);
}

// A bad picture or a tag TagLib cannot read whole is refused, and the file is left as it was.
TEST_F(TagEdit, BadInputLeavesTheFile) {
    const std::string mp3 = MakeTagged("song.mp3");
    const std::string big = PathOf("big.png");
    WriteFileBytes(big, "\x89PNG\r\n\x1a\n");
    ASSERT_EQ(truncate(big.c_str(), (16 << 20) + 1), 0);
    const std::string broken = PathOf("broken.mp3");
    // A 2.4 tag whose second frame claims more bytes than the tag holds.
    std::string tag = "ID3\x04" + std::string("\0\0\0\0\x30", 5) + "TIT2" + std::string("\0\0\0\x02\0\0", 6) +
                      std::string("\x03X", 2) + "TPE1" + std::string("\0\0\x7f\x7f\0\0", 6);
    tag.resize(10 + 0x30, '\0');
    WriteFileBytes(broken, tag + ReadFileBytes(MakePlain("plain.mp3")));
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {"not an image", mp3, {"--picture", PathOf("tone.wav")}, 2, "not a JPEG or PNG image"},
        {"too large", mp3, {"--picture", big}, 2, "larger than 16 MiB"},
        {"unreadable", mp3, {"--picture", PathOf("missing.png")}, 2, "No such file or directory"},
        {"broken tag", broken, {"--title", "X"}, 1, "cannot be read whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = ReadFileBytes(c.file);
        std::vector<std::string> args = {"tag", c.file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(ReadFileBytes(c.file), before);
    }
}

// Several files and folders: each fails on its own, the others are done, and the status tells.
TEST_F(TagEdit, ManyFilesFailOneByOne) {
    std::filesystem::create_directories(PathOf("album/cd2"));
    const std::string one = MakePlain("album/one.mp3"), two = MakePlain("album/cd2/two.mp3");
    const std::string bad = PathOf("album/bad.mp3"), single = MakePlain("single.mp3");
    WriteFileBytes(bad, std::string(4000, 'x'));
    const ProgramResult tagged = Run({"tag", PathOf("album"), single, "--artist", "Band"});
    EXPECT_EQ(tagged.exitCode, 1);
    EXPECT_NE(tagged.err.find("bad.mp3"), std::string::npos) << tagged.err;
    EXPECT_NE(tagged.err.find("1 of 4 files failed"), std::string::npos) << tagged.err;
    for (const std::string& path : {one, two, single})
        EXPECT_EQ(Split(ReadFileBytes(path)).id3v1.substr(33, 4), "Band");

    const ProgramResult info = Run({"info", "--json", PathOf("album")});
    EXPECT_EQ(info.exitCode, 1);
    // One JSON object per file: those that could be read with their tags, the other with its error.
    std::istringstream objects(info.out);
    int count = 0, failed = 0;
    for (;;) {
        nlohmann::json json;
        try {
            objects >> json;
        } catch (const nlohmann::json::exception&) {
            break;
        }
        if (json["status"] == "failed") {
            EXPECT_NE(json["file"].get<std::string>().find("bad.mp3"), std::string::npos) << json;
            ++failed;
            continue;
        }
        EXPECT_EQ(json["tags"]["ID3v1"]["artist"], "Band");
        ++count;
    }
    EXPECT_EQ(count, 2);
    EXPECT_EQ(failed, 1);
}

// Tags written where they fit keep the file; a rewritten file keeps its owner, group and mode; both keep
// the modification time when asked.
TEST_F(TagEdit, RightsAndTimesAreKept) {
    const std::string png = PathOf("cover.png");
    // Noise: a picture too large for the tag's padding.
    Shell("ffmpeg -v quiet -y -f lavfi -i \"nullsrc=s=200x200,geq=lum=random(1)*255:cb=128:cr=128\" -frames:v 1 " +
          Quote(png));
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool inPlace;
    } cases[] = {
        {"in place", {"--album", "A"}, true},
        {"rewritten", {"--picture", png}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mp3 = MakeTagged("song.mp3");
        ASSERT_EQ(chmod(mp3.c_str(), 0640), 0);
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(chown(mp3.c_str(), 65534, 65534), 0);
        }
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, mp3.c_str(), times, 0), 0);
        struct stat before {};
        ASSERT_EQ(stat(mp3.c_str(), &before), 0);
        std::vector<std::string> args = {"tag", mp3, "--preserve-times"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunOk(args);
        struct stat after {};
        ASSERT_EQ(stat(mp3.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
    }
}

// As other taggers do, a file its user may not write is refused, though its folder is writable.
TEST_F(TagEdit, AFileTheUserMayNotWriteIsRefused) {
    const bool root = geteuid() == 0;
    if (root && Shell("command -v setpriv").empty())
        GTEST_SKIP() << "running as root without setpriv: no unprivileged user to run mp3host as";
    // The program and the module copied where any user reaches them.
    const std::string program = PathOf("mp3host"), module = PathOf(std::filesystem::path(MP3_MODULE_PATH).filename());
    std::filesystem::copy_file(MP3HOST_PATH, program);
    std::filesystem::copy_file(MP3_MODULE_PATH, module);
    ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
    const std::string mp3 = MakeTagged("song.mp3");
    ASSERT_EQ(chmod(mp3.c_str(), 0444), 0);
    if (root) {
        ASSERT_EQ(chown(mp3.c_str(), 65534, 65534), 0);
    }
    const std::string before = ReadFileBytes(mp3);
    const std::string asUser = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    for (const char* change : {"--title X", "--remove v2"}) {
        SCOPED_TRACE(change);
        const std::string output = Shell(asUser + Quote(program) + " --module " + Quote(module) + " tag " + Quote(mp3) +
                                         " " + change + " 2>&1; echo \"exit $?\"");
        EXPECT_NE(output.find("song.mp3: Permission denied"), std::string::npos) << output;
        EXPECT_NE(output.find("exit 1"), std::string::npos) << output;
        EXPECT_EQ(ReadFileBytes(mp3), before);
    }
}

// An export carries what the source's tags hold beyond the ID3v1 fields into an ID3v2 tag, unasked:
// an ID3v1 tag alone would lose it.
TEST_F(TagEdit, ExportCarriesPicturesLyricsReplayGainAndOtherComments) {
    const std::string tone = MakeTone("source.wav", 2, 44100, 0.3), png = PathOf("cover.png");
    Shell("ffmpeg -v quiet -y -f lavfi -i color=c=red:s=40x30 -frames:v 1 " + Quote(png));
    const std::string flac = PathOf("source.flac");
    Shell("flac -s -f -o " + Quote(flac) +
          " -T TITLE=Song -T ALBUMARTIST=Various -T COMPOSER=Someone "
          "-T DISCNUMBER=1 -T DISCTOTAL=2 -T TRACKNUMBER=3 -T replaygain_track_gain='-6.50 dB' "
          "-T 'LYRICS=first line' -T MOOD=calm " +
          Quote(tone));
    Shell("metaflac --import-picture-from='3|image/png|||" + png + "' " + Quote(flac));
    const std::string ogg = PathOf("source.ogg"), aiff = PathOf("source.aiff");
    Shell("ffmpeg -v quiet -y -i " + Quote(tone) +
          " -c:a libvorbis -metadata title=Song -metadata "
          "REPLAYGAIN_TRACK_GAIN='-6.50 dB' -metadata album_artist=Various " +
          Quote(ogg));
    Shell("ffmpeg -v quiet -y -i " + Quote(tone) +
          " -write_id3v2 1 -metadata title=Song -metadata "
          "REPLAYGAIN_TRACK_GAIN='-6.50 dB' -metadata composer=Someone " +
          Quote(aiff));
    const struct {
        const char* source;
        Frames frames;
    } cases[] = {
        {"source.flac",
         {{"TIT2", "Song"},
          {"TPE2", "Various"},
          {"TCOM", "Someone"},
          {"TPOS", "1/2"},
          {"TRCK", "3"},
          {"TXXX:REPLAYGAIN_TRACK_GAIN", "-6.50 dB"},
          {"USLT::XXX", "first line"},
          {"TMOO", "calm"},
          {"APIC:", "3 image/png " + std::to_string(ReadFileBytes(png).size())}}},
        {"source.ogg", {{"TIT2", "Song"}, {"TPE2", "Various"}, {"TXXX:REPLAYGAIN_TRACK_GAIN", "-6.50 dB"}}},
        {"source.aiff", {{"TIT2", "Song"}, {"TCOM", "Someone"}, {"TXXX:REPLAYGAIN_TRACK_GAIN", "-6.50 dB"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string mp3 = PathOf(std::string(c.source) + ".mp3");
        RunOk({"export", PathOf(c.source), mp3});
        const ID3v2Reading reading = ReadWithMutagen(mp3);
        EXPECT_EQ(reading.version, "2.4");
        EXPECT_EQ(reading.frames, c.frames);
        // The ID3v1 tag beside it knows no year, and says so with zeros.
        const std::string id3v1 = Split(ReadFileBytes(mp3)).id3v1;
        ASSERT_EQ(id3v1.size(), 128u);
        EXPECT_EQ(id3v1.substr(93, 4), std::string(4, '\0'));
    }
}

}  // namespace
}  // namespace cli_test
