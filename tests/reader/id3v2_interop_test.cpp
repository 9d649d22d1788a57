// ID3v2 tags written by other tools during the test run come back through the reader's attributes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "../decoder/generated_audio.h"
#include "apphost/media_date.h"
#include "reader_session.h"

namespace {

using testaudio::TempDir;
using testreader::ReaderSession;

// The same text in two encodings: utf8 goes into the command line, and text is what the reader's
// attribute must equal.
struct Script {
    const char* name;
    std::string utf8;
    std::u16string text;
    bool latin1;  // the id3v2 tool writes comments in Latin-1 only
};

// Each longer than the 30 bytes of an ID3v1 field.
const Script kScripts[] = {
    {"ASCII", "A plain title that is longer than thirty bytes", u"A plain title that is longer than thirty bytes", true},
    {"accented Latin", "Ärtist àccents, çedilla, longer than thirty", u"Ärtist àccents, çedilla, longer than thirty",
     true},
    {"Cyrillic", "Очень длинное название песни для проверки", u"Очень длинное название песни для проверки", false},
    {"CJK", "日本語のとても長いアルバムの名前です", u"日本語のとても長いアルバムの名前です", false},
};

// When latin1Comment is set, the comment is checked only for scripts that fit Latin-1.
struct Tool {
    const char* name;
    std::string command;  // %t the text, %in a WAV file, %out the MP3
    bool latin1Comment;
};

// Every row asks for the year 2019, track 4/10 and Jazz, so the test can compare with constants.
// The last row gives the genre as number 8, which must come back as the same name, and tags the
// MP3 in a second step.
const Tool kTools[] = {
    {"lame", "lame --quiet --id3v2-only --tt %t --ta %t --tl %t --tc %t --ty 2019 --tn 4/10 --tg Jazz %in %out", false},
    {"ffmpeg 2.3",
     "ffmpeg -v quiet -y -i %in -c:a libmp3lame -id3v2_version 3 -metadata title=%t -metadata artist=%t "
     "-metadata album=%t -metadata comment=%t -metadata date=2019 -metadata track=4/10 -metadata genre=Jazz %out",
     false},
    {"ffmpeg 2.4",
     "ffmpeg -v quiet -y -i %in -c:a libmp3lame -id3v2_version 4 -metadata title=%t -metadata artist=%t "
     "-metadata album=%t -metadata comment=%t -metadata date=2019 -metadata track=4/10 -metadata genre=Jazz %out",
     false},
    {"id3v2 tool", "lame --quiet %in %out && id3v2 -2 -t %t -a %t -A %t -c %t -y 2019 -T 4/10 -g 8 %out", true},
};

// Single quotes make the text one shell argument despite its spaces. The text itself must not
// contain a single quote.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The search resumes behind the inserted value, so a value that contains its own key cannot loop.
// The map's order puts %t last, so the texts are not searched for %in or %out.
std::string Expand(std::string command, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values) {
        for (size_t at = command.find(key); at != std::string::npos; at = command.find(key, at + value.size()))
            command.replace(at, key.size(), value);
    }
    return command;
}

TEST(ID3v2Interop, TextsOfEveryScriptComeBackFromEveryTool) {
    TempDir dir;
    const std::string wav = dir.File("tone.wav");
    testaudio::WriteToneWav(wav, 44100, 2, 4410);
    for (const Tool& tool : kTools) {
        for (const Script& script : kScripts) {
            SCOPED_TRACE(std::string(tool.name) + ", " + script.name);
            const std::string mp3 = dir.File("tagged.mp3");
            // The same path is reused, so the old file is removed lest a command that writes
            // nothing leaves the previous case's tags to be read.
            std::filesystem::remove(mp3);
            const std::string command =
                "LC_ALL=C.UTF-8 " + Expand(tool.command, {{"%t", Quoted(script.utf8)}, {"%in", wav}, {"%out", mp3}});
            ASSERT_TRUE(testaudio::Run(command)) << command;

            ReaderSession session(testaudio::ReadFileBytes(mp3));
            ASSERT_EQ(session.openResult, 0);
            EXPECT_EQ(session.attributes->Text("MediaTrackTitle"), script.text);
            EXPECT_EQ(session.attributes->Text("MediaArtist"), script.text);
            EXPECT_EQ(session.attributes->Text("MediaAlbum"), script.text);
            // Skips, for example, the Cyrillic comment from the id3v2 tool but still checks it
            // from the others.
            if (script.latin1 || !tool.latin1Comment) {
                EXPECT_EQ(session.attributes->Text("MediaComment"), script.text);
            }
            EXPECT_EQ(session.attributes->Text("MediaGenre"), u"Jazz");
            // Only the part before the slash of 4/10 is published.
            EXPECT_EQ(session.attributes->Integer("MediaTrackNumber"), 4);
            const auto* date = dynamic_cast<apphost::MediaDate*>(
                static_cast<IMediaDate*>(session.attributes->Object("MediaReleaseDate")));
            // The dynamic cast gives null when the date is missing or of another class, and the
            // year must not be read then.
            ASSERT_TRUE(date);
            EXPECT_EQ(date->Year(), 2019);
        }
    }
}

}  // namespace
