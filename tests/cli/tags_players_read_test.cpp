// What mp3host writes reads the same in every player: a new ID3v2 tag starts from the ID3v1 fields, ID3v1
// holds Latin-1, an ID3v2 tag carries what ID3v1 cannot, genres are spelt as the list spells them, and
// frames mp3host did not change keep their bytes. Read back with mutagen (ID3v2 alone, load_v1=False) and
// eyeD3 where it is installed.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using Frames = std::map<std::string, std::string>;

// The ID3v2 frames as they stand (translate=False keeps a 2.3 tag's frames and TCON's own text), by
// mutagen's key; pictures as "APIC" and their type. Empty when the file has no ID3v2 tag.
Frames ID3v2Frames(const std::string& path) {
    const std::string script = R"(
import sys
from mutagen.id3 import ID3, ID3NoHeaderError
try:
    t = ID3(sys.argv[1], load_v1=False, translate=False)
except ID3NoHeaderError:
    sys.exit(0)
print("version=2.%d" % t.version[1])
for f in t.values():
    if f.FrameID == "APIC":
        print("APIC=%d" % f.type)
    else:
        print("%s=%s" % (f.HashKey, " / ".join(str(x) for x in f.text)))
)";
    std::istringstream lines(Shell("/usr/bin/python3 -c '" + script + "' '" + path + "'"));
    Frames frames;
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        frames[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return frames;
}

std::string ID3v1Block(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    return bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0 ? bytes.substr(bytes.size() - 128)
                                                                                   : std::string();
}

// The bytes of the first frame with this ID in the ID3v2 tag the file starts with (2.3 or 2.4, no
// unsynchronisation), header included.
std::string FrameBytes(const std::string& path, const std::string& id) {
    const std::string bytes = ReadFileBytes(path);
    if (bytes.compare(0, 3, "ID3") != 0) return {};
    const bool synchsafe = bytes[3] == 4;
    for (size_t at = 10; at + 10 <= bytes.size() && bytes[at] != 0;) {
        size_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = (size << (synchsafe ? 7 : 8)) | static_cast<unsigned char>(bytes[at + 4 + i]);
        if (bytes.compare(at, 4, id) == 0) return bytes.substr(at, 10 + size);
        at += 10 + size;
    }
    return {};
}

class TagsPlayersRead : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        tone_ = MakeTone("tone.wav", 2, 44100, 1.0);  // long enough for a loudness to measure
        cover_ = PathOf("cover.jpg");
        Shell("ffmpeg -v quiet -y -f lavfi -i color=c=red:s=16x16 -frames:v 1 '" + cover_ + "'");
        ASSERT_TRUE(FileExists(cover_));
    }
    // An export with an ID3v1 tag alone, as a user makes it.
    std::string ExportWithID3v1(const std::string& name) {
        const std::string mp3 = PathOf(name);
        RunOk({"export", "-q", "-y", tone_, mp3, "--title", "Morning", "--artist", "Ann Other", "--year", "2024"});
        EXPECT_TRUE(ID3v2Frames(mp3).empty());
        return mp3;
    }
    std::string tone_, cover_;
};

TEST_F(TagsPlayersRead, ANewID3v2TagStartsFromTheID3v1Fields) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        Frames added;
    } cases[] = {
        {"picture", {"tag", "--picture", "@cover"}, {{"APIC", "3"}}},
        {"full date", {"tag", "--year", "2024-05-17"}, {{"TDRC", "2024-05-17"}}},
        {"track with its total", {"tag", "--track", "3/12"}, {{"TRCK", "3/12"}}},
        {"disc", {"tag", "--disc", "1/2"}, {{"TPOS", "1/2"}}},
        {"asked for", {"tag", "--id3v2", "--album", "Days"}, {{"TALB", "Days"}}},
        {"gain", {"gain", "-q"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mp3 = ExportWithID3v1("song.mp3");
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(arg == "@cover" ? cover_ : arg);
        args.push_back(mp3);
        RunOk(args);
        Frames frames = ID3v2Frames(mp3);
        EXPECT_EQ(frames["version"], "2.4");
        EXPECT_EQ(frames["TIT2"], "Morning");
        EXPECT_EQ(frames["TPE1"], "Ann Other");
        for (const auto& [key, value] : c.added) EXPECT_EQ(frames[key], value) << key;
        if (c.added.count("TDRC") == 0) {
            EXPECT_EQ(frames["TDRC"], "2024");
        }
        // eyeD3 shows the ID3v2 tag alone where a file has one, as players do.
        if (!Shell("command -v eyeD3").empty()) {
            const std::string shown = Shell("eyeD3 --no-color '" + mp3 + "' 2>/dev/null");
            EXPECT_NE(shown.find("title: Morning"), std::string::npos) << shown;
            EXPECT_NE(shown.find("artist: Ann Other"), std::string::npos) << shown;
        }
    }
}

// Every value given reaches the file: ID3v1 holds it in Latin-1 as far as it can, an ID3v2 tag holds it
// whole wherever ID3v1 cannot, as lame does.
TEST_F(TagsPlayersRead, ExportWritesLatin1IntoID3v1AndAnID3v2TagForWhatDoesNotFit) {
    const std::string thirtyOne(31, 'x');
    const struct {
        const char* name;
        std::vector<std::string> args;
        Frames id3v2;                                            // empty: no ID3v2 tag
        std::vector<std::pair<size_t, std::string>> id3v1Bytes;  // at their offsets; empty: no ID3v1 tag
    } cases[] = {
        {"ASCII fits", {"--title", "Bjork", "--genre", "jazz"}, {}, {{3, std::string("Bjork\0", 6)}, {127, "\x08"}}},
        // FFmpeg reads ID3v1 as UTF-8, the others as Latin-1: beyond ASCII only an ID3v2 tag reads alike.
        {"Latin-1 beyond ASCII", {"--title", "Björk"}, {{"TIT2", "Björk"}}, {{3, std::string("Bj\xF6rk\0", 6)}}},
        {"beyond Latin-1",
         {"--title", "Über – Straße", "--artist", "Björk"},
         {{"TIT2", "Über – Straße"}, {"TPE1", "Björk"}},
         {{3,
           "\xDC"
           "ber - Stra\xDF"
           "e"},
          {33, std::string("Bj\xF6rk\0", 6)}}},
        {"longer than 30 bytes", {"--title", thirtyOne}, {{"TIT2", thirtyOne}}, {{3, std::string(30, 'x')}}},
        {"full date", {"--year", "2024-05-17"}, {{"TDRC", "2024-05-17"}}, {{93, "2024"}}},
        {"track total", {"--track", "3/12"}, {{"TRCK", "3/12"}}, {{125, std::string("\0\x03", 2)}}},
        {"disc", {"--disc", "1/2", "--title", "T"}, {{"TPOS", "1/2"}, {"TIT2", "T"}}, {{3, std::string("T\0", 2)}}},
        {"picture", {"--picture", "@cover", "--title", "T"}, {{"APIC", "3"}, {"TIT2", "T"}}, {{3, "T"}}},
        {"genre beyond the list", {"--genre", "Ambient Drone"}, {{"TCON", "Ambient Drone"}}, {}},
        {"genre beyond the list beside a title",
         {"--genre", "Ambient Drone", "--title", "T"},
         {{"TCON", "Ambient Drone"}, {"TIT2", "T"}},
         {{3, "T"}, {127, "\xFF"}}},
        {"genre by number, asked for ID3v2", {"--genre", "8", "--id3v2"}, {{"TCON", "Jazz"}}, {{127, "\x08"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mp3 = PathOf("out.mp3");
        std::vector<std::string> args = {"export", "-q", "-y", tone_, mp3};
        for (const std::string& arg : c.args) args.push_back(arg == "@cover" ? cover_ : arg);
        RunOk(args);
        Frames frames = ID3v2Frames(mp3);
        frames.erase("version");
        EXPECT_EQ(frames, c.id3v2);
        const std::string id3v1 = ID3v1Block(mp3);
        ASSERT_EQ(id3v1.size(), c.id3v1Bytes.empty() ? 0u : 128u);
        for (const auto& [offset, bytes] : c.id3v1Bytes) EXPECT_EQ(id3v1.substr(offset, bytes.size()), bytes) << offset;
    }
}

TEST_F(TagsPlayersRead, TagWritesGenresInTheListsSpellingAndLatin1IntoID3v1) {
    const struct {
        const char* genre;
        std::string tcon;
        char id3v1Genre;
    } cases[] = {
        {"jazz", "Jazz", '\x08'},
        {"8", "Jazz", '\x08'},
        {"Ambient Drone", "Ambient Drone", '\xFF'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.genre);
        const std::string mp3 = ExportWithID3v1("song.mp3");
        RunOk({"tag", mp3, "--id3v2", "--genre", c.genre, "--album", "Träume – Tage"});
        const Frames frames = ID3v2Frames(mp3);
        EXPECT_EQ(frames.at("TCON"), c.tcon);
        EXPECT_EQ(frames.at("TALB"), "Träume – Tage");
        const std::string id3v1 = ID3v1Block(mp3);
        EXPECT_EQ(id3v1[127], c.id3v1Genre);
        EXPECT_EQ(id3v1.substr(63, 14), std::string("Tr\xE4ume - Tage\0", 14));
    }
}

// TagLib reads "(17)" as "17", "(4)(17)" as two values and "(17)Rock" as "Rock"; a change elsewhere in the
// tag must not rewrite them.
TEST_F(TagsPlayersRead, FramesNotChangedKeepTheirBytes) {
    const std::string plain = PathOf("plain.mp3");
    RunOk({"export", "-q", tone_, plain, "--no-tag"});
    for (const char* version : {"3", "4"}) {
        for (const char* genre : {"(17)", "(4)(17)", "(17)Rock"}) {
            for (const std::vector<std::string>& change :
                 {std::vector<std::string>{"tag", "--title", "X"}, std::vector<std::string>{"gain", "-q"}}) {
                SCOPED_TRACE(std::string("2.") + version + " " + genre + " " + change[0]);
                const std::string mp3 = PathOf("genre.mp3");
                WriteFileBytes(mp3, ReadFileBytes(plain));
                Shell(
                    "/usr/bin/python3 -c 'import sys\n"
                    "from mutagen.id3 import ID3, TCON, TIT2, TXXX\n"
                    "t = ID3(); t.add(TCON(encoding=0, text=sys.argv[2])); t.add(TIT2(encoding=1, text=\"Old\"))\n"
                    "t.add(TXXX(encoding=1, desc=\"note\", text=\"kept\"))\n"
                    "t.save(sys.argv[1], v2_version=int(sys.argv[3]))' '" +
                    mp3 + "' '" + genre + "' " + version);
                const std::string tcon = FrameBytes(mp3, "TCON");
                ASSERT_FALSE(tcon.empty());
                std::vector<std::string> args = change;
                args.push_back(mp3);
                RunOk(args);
                EXPECT_EQ(FrameBytes(mp3, "TCON"), tcon);
                const Frames frames = ID3v2Frames(mp3);
                EXPECT_EQ(frames.at("version"), std::string("2.") + version);
                EXPECT_EQ(frames.at("TCON"), genre);
                EXPECT_EQ(frames.at("TXXX:note"), "kept");
                EXPECT_EQ(frames.at("TIT2"), change[0] == "tag" ? "X" : "Old");
            }
        }
    }
}

}  // namespace
}  // namespace cli_test
