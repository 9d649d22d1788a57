// mp3host keeps ID3v2 tags in step with ID3v1 and carries a source file's tags into the MP3; what it
// writes is checked with FFmpeg's ffprobe and the id3v2 tool.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_fixture.h"

namespace cli_test {
namespace {

// Each test runs the mp3host program on files made with ffmpeg and lame, then reads the result
// through tools that share no code with it: ffprobe, the id3v2 lister and the raw bytes of the
// file. An ID3v2 tag is looked for at the start of the file and an ID3v1 tag in its last 128
// bytes, so both copies of a value can be compared. The two long strings use characters outside
// Latin-1, which only ID3v2 can keep, while their ID3v1 copies turn into question marks. Two tests
// begin with a file that lame tagged; the others build theirs up from a bare tone.
const std::string kLongAlbum = "Альбом с очень длинным названием, Ünïcode";
const std::string kLongTitle = "日本語のとても長い曲の名前です、そして続く";

// The path goes between single quotes, so it must not hold one itself.
std::string Id3v2Listing(const std::string& path) { return Shell("id3v2 -l '" + path + "'"); }

// The major version of the ID3v2 tag the file starts with; 0 without one.
int ID3v2Version(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    // The fourth byte follows the "ID3" mark, so "ID3\x04" gives 4. The size check keeps a file of
    // just those three bytes from being read past its end, and an empty file fails the comparison
    // and gives 0.
    return bytes.compare(0, 3, "ID3") == 0 && bytes.size() > 3 ? bytes[3] : 0;
}

class ID3v2Tags : public CliTest {
protected:
    // An MP3 made by lame with both tags, a picture and lyrics.
    std::string MakeRichlyTagged(const std::string& name) {
        // The cover has to exist before lame runs, since --ti reads it from disk.
        const std::string mp3 = PathOf(name), cover = PathOf("cover.png");
        Shell("ffmpeg -v quiet -y -f lavfi -i color=c=red:s=16x16 -frames:v 1 '" + cover + "'");
        Shell(
            "LC_ALL=C.UTF-8 lame --quiet --add-id3v2 --tt 'A title longer than thirty bytes, kept' --ta Artist "
            "--tl 'Old album' --ty 2001 --ti '" +
            cover + "' '" + MakeTone("source.wav", 2, 44100, 0.5) + "' '" + mp3 + "'");
        // The lyrics are added afterwards by a second tool, so the file holds a frame that the
        // lame command did not supply.
        Shell("id3v2 --USLT 'la la la' '" + mp3 + "'");
        // This is an EXPECT because a fatal assertion cannot be used in a function that returns a
        // value. It tells a failure of the tools from one of mp3host.
        EXPECT_NE(Id3v2Listing(mp3).find("APIC"), std::string::npos) << "the tools made no picture";
        return mp3;
    }
};

TEST_F(ID3v2Tags, TagChangesBothTagsAsFfprobeShowsAndKeepsTheOtherFrames) {
    const std::string mp3 = MakeRichlyTagged("rich.mp3");
    // Only the album, track and comment are given; title, artist, picture and lyrics must come
    // through the rewrite unchanged.
    RunOk({"tag", mp3, "--album", kLongAlbum, "--track", "9", "--comment", "Now with a comment"});
    const auto tags = FfprobeTags(mp3);
    EXPECT_EQ(tags.at("album"), kLongAlbum);
    EXPECT_EQ(tags.at("track"), "9");
    EXPECT_EQ(tags.at("comment"), "Now with a comment");
    EXPECT_EQ(tags.at("title"), "A title longer than thirty bytes, kept");
    EXPECT_EQ(tags.at("artist"), "Artist");
    const std::string listing = Id3v2Listing(mp3);
    EXPECT_NE(listing.find("APIC"), std::string::npos) << listing;
    EXPECT_NE(listing.find("la la la"), std::string::npos) << listing;
    // The ID3v1 tag has the same album in Latin-1 as far as its 30 bytes go, "?" for what Latin-1 cannot spell.
    const std::string bytes = ReadFileBytes(mp3);
    ASSERT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
    // The album starts at 63: 3 bytes of "TAG", 30 of title and 30 of artist. Each character
    // becomes one "?", not each UTF-8 byte, and spaces stay, so 6+1+1+1+5+1+7+1+7 fills the 30
    // bytes in the middle of the fourth word.
    EXPECT_EQ(bytes.substr(bytes.size() - 128 + 63, 30), "?????? ? ????? ??????? ???????");
    // And the module reads the whole album back.
    EXPECT_EQ(InfoValue(RunOk({"info", "--attributes", mp3}).out, "MediaAlbum"), kLongAlbum);
}

TEST_F(ID3v2Tags, InfoShowsEachTagAsItStands) {
    const std::string mp3 = MakeRichlyTagged("rich.mp3");
    RunOk({"tag", mp3, "--album", kLongAlbum});
    const std::string info = RunOk({"info", mp3}).out;
    // The line break in the patterns makes the whole heading match. The tag is still version 2.3
    // after the edit.
    const size_t v2 = info.find("tag        ID3v2.3\n"), v1 = info.find("tag        ID3v1\n");
    ASSERT_NE(v2, std::string::npos) << info;
    ASSERT_NE(v1, std::string::npos) << info;
    EXPECT_LT(v2, v1) << "the tag that readers take first comes first";
    EXPECT_NE(info.find("  album    " + kLongAlbum + "\n", v2), std::string::npos) << info;
    // The line break right after "byt" keeps the full title of the ID3v2 tag from matching here.
    EXPECT_NE(info.find("  title    A title longer than thirty byt\n", v1), std::string::npos) << info;
    const auto json = nlohmann::ordered_json::parse(RunOk({"info", "--json", mp3}).out);
    EXPECT_EQ(json["tags"]["ID3v2.3"]["album"], kLongAlbum);
    EXPECT_EQ(json["tags"]["ID3v1"]["title"], "A title longer than thirty byt");  // its 30 bytes
}

TEST_F(ID3v2Tags, TagAddsAnID3v2TagWhenAskedOrWhenID3v1CannotHoldAValue) {
    const std::string plain = PathOf("plain.mp3");
    // Starting with no tag at all means that whatever tag is found later came from the tag
    // command.
    RunOk({"export", MakeTone("tone.wav", 2, 44100, 0.5), plain, "--no-tag"});
    RunOk({"tag", plain, "--title", "Short", "--artist", "Kept from ID3v1"});
    EXPECT_EQ(ID3v2Version(plain), 0) << "an ID3v2 tag nobody asked for";
    RunOk({"tag", plain, "--title", kLongTitle, "--id3v2"});
    // A newly made tag is version 2.4, and it takes the artist over from ID3v1 although this call
    // gives only the title.
    EXPECT_EQ(ID3v2Version(plain), 4);
    const auto tags = FfprobeTags(plain);
    EXPECT_EQ(tags.at("title"), kLongTitle);
    EXPECT_EQ(tags.at("artist"), "Kept from ID3v1");
    EXPECT_EQ(InfoValue(RunOk({"info", "--attributes", plain}).out, "MediaTrackTitle"), kLongTitle);
}

TEST_F(ID3v2Tags, ExportCarriesTheSourcesTagsUnlessGivenOnTheCommandLine) {
    const std::string tone = MakeTone("tone.wav", 2, 44100, 0.5);
    const std::string metadata = "-metadata title='" + kLongTitle +
                                 "' -metadata artist='Source Artist' "
                                 "-metadata album='" +
                                 kLongAlbum +
                                 "' -metadata date=1999 -metadata track=4 "
                                 "-metadata genre=Jazz -metadata comment='From the source'";
    const struct {
        const char* name;
        // Extra ffmpeg output options: the Ogg file is to be Vorbis, and the AIFF writer adds an
        // ID3v2 tag only when told to.
        std::string options;
    } sources[] = {
        {"tagged.flac", ""},
        {"tagged.ogg", "-c:a libvorbis"},
        {"tagged.wav", ""},
        {"tagged.aiff", "-write_id3v2 1"},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        const std::string in = PathOf(source.name);
        Shell("ffmpeg -v quiet -y -i '" + tone + "' " + source.options + " " + metadata + " '" + in + "'");
        // ffmpeg runs quietly and its status is not looked at, so a source that was not made shows
        // up here.
        ASSERT_TRUE(FileExists(in));
        const std::string out = PathOf(std::string(source.name) + ".mp3");
        // The artist is given here as well as in the source, and the command line must win; the
        // other fields come from the source alone.
        RunOk({"export", in, out, "--id3v2", "--artist", "Given Artist"});
        const auto tags = FfprobeTags(out);
        EXPECT_EQ(tags.at("title"), kLongTitle);
        EXPECT_EQ(tags.at("artist"), "Given Artist");
        EXPECT_EQ(tags.at("album"), kLongAlbum);
        // A missing comment counts as empty, so it fails as a plain mismatch instead of at()
        // throwing and ending the loop.
        EXPECT_EQ(tags.count("comment") ? tags.at("comment") : "", "From the source");
        EXPECT_EQ(tags.at("genre"), "Jazz");
        EXPECT_EQ(tags.at("track"), "4");
        EXPECT_EQ(tags.at("date"), "1999");
        EXPECT_EQ(ID3v2Version(out), 4);
        EXPECT_EQ(InfoValue(RunOk({"info", "--attributes", out}).out, "MediaTrackTitle"), kLongTitle);
    }
    // Without --id3v2 an ID3v2 tag is written too, since ID3v1 cannot hold the title; ID3v1 has it in Latin-1.
    const std::string out = PathOf("v2too.mp3");
    // This reuses the FLAC file that the loop made.
    RunOk({"export", PathOf("tagged.flac"), out});
    EXPECT_EQ(ID3v2Version(out), 4);
    EXPECT_EQ(FfprobeTags(out).at("title"), kLongTitle);
    const std::string bytes = ReadFileBytes(out);
    ASSERT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
    // 125 bytes from the end is offset 3 of the tag, where the title starts; its first nine
    // characters each become "?".
    EXPECT_EQ(bytes.substr(bytes.size() - 125, 9), "?????????");
    // A source whose values all fit gets the ID3v1 tag alone.
    const std::string fitting = PathOf("fitting.flac"), v1only = PathOf("v1only.mp3");
    Shell("ffmpeg -v quiet -y -i '" + tone + "' -metadata title='Bjork' -metadata genre=jazz '" + fitting + "'");
    RunOk({"export", fitting, v1only});
    EXPECT_EQ(ID3v2Version(v1only), 0);
    const std::string v1 = ReadFileBytes(v1only).substr(ReadFileBytes(v1only).size() - 128);
    // The length is passed so that the zero byte after the name is part of the comparison; a plain
    // literal would end before it.
    EXPECT_EQ(v1.substr(3, 6), std::string("Bjork\0", 6));
    // The last byte of the tag is the genre number, and 8 is Jazz in the ID3v1 list; the source
    // spells it in lower case.
    EXPECT_EQ(v1[127], '\x08');
}

}  // namespace
}  // namespace cli_test
