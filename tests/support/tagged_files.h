#pragma once
// MP3 files whose ID3v2 tags other tools write, with texts in several scripts: how each is made and
// what the reader must publish of it. Shared by the tests that make them and those that import them
// (the Windows DLL imports the files that the Linux run made).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/media_date.h"

namespace taggedfiles {

struct Script {
    const char* name;
    std::string utf8;
    std::u16string text;
    bool latin1;  // the id3v2 tool writes comments in Latin-1 only
};

// Each longer than the 30 bytes of an ID3v1 field.
inline const std::vector<Script>& Scripts() {
    static const std::vector<Script> scripts = {
        {"ascii", "A plain title that is longer than thirty bytes", u"A plain title that is longer than thirty bytes",
         true},
        {"latin", "Ärtist àccents, çedilla, longer than thirty", u"Ärtist àccents, çedilla, longer than thirty", true},
        {"cyrillic", "Очень длинное название песни для проверки", u"Очень длинное название песни для проверки", false},
        {"cjk", "日本語のとても長いアルバムの名前です", u"日本語のとても長いアルバムの名前です", false},
    };
    return scripts;
}

struct Tool {
    const char* name;
    std::string command;  // %t the text, %in a WAV file, %out the MP3
    bool latin1Comment;
};

inline const std::vector<Tool>& Tools() {
    static const std::vector<Tool> tools = {
        {"lame", "lame --quiet --id3v2-only --tt %t --ta %t --tl %t --tc %t --ty 2019 --tn 4/10 --tg Jazz %in %out",
         false},
        {"ffmpeg-v3",
         "ffmpeg -v quiet -y -i %in -c:a libmp3lame -id3v2_version 3 -metadata title=%t -metadata artist=%t "
         "-metadata album=%t -metadata comment=%t -metadata date=2019 -metadata track=4/10 -metadata genre=Jazz %out",
         false},
        {"ffmpeg-v4",
         "ffmpeg -v quiet -y -i %in -c:a libmp3lame -id3v2_version 4 -metadata title=%t -metadata artist=%t "
         "-metadata album=%t -metadata comment=%t -metadata date=2019 -metadata track=4/10 -metadata genre=Jazz %out",
         false},
        {"id3v2", "lame --quiet %in %out && id3v2 -2 -t %t -a %t -A %t -c %t -y 2019 -T 4/10 -g 8 %out", true},
    };
    return tools;
}

inline std::string FileName(const Tool& tool, const Script& script) {
    return std::string("tagged-") + tool.name + "-" + script.name + ".mp3";
}

// The shell command that makes the file at `mp3` from the WAV file `wav`.
inline std::string MakeCommand(const Tool& tool, const Script& script, const std::string& wav, const std::string& mp3) {
    std::string command = tool.command;
    const std::map<std::string, std::string> values = {{"%t", "'" + script.utf8 + "'"}, {"%in", wav}, {"%out", mp3}};
    for (const auto& [key, value] : values) {
        for (size_t at = command.find(key); at != std::string::npos; at = command.find(key, at + value.size()))
            command.replace(at, key.size(), value);
    }
    return "LC_ALL=C.UTF-8 " + command;
}

// Every text comes back whole; genre, track and year as given.
inline void ExpectPublished(apphost::AttributeList& attributes, const Tool& tool, const Script& script) {
    EXPECT_EQ(attributes.Text("MediaTrackTitle"), script.text);
    EXPECT_EQ(attributes.Text("MediaArtist"), script.text);
    EXPECT_EQ(attributes.Text("MediaAlbum"), script.text);
    if (script.latin1 || !tool.latin1Comment) {
        EXPECT_EQ(attributes.Text("MediaComment"), script.text);
    }
    EXPECT_EQ(attributes.Text("MediaGenre"), u"Jazz");
    EXPECT_EQ(attributes.Integer("MediaTrackNumber"), 4);
    const auto* date =
        dynamic_cast<apphost::MediaDate*>(static_cast<IMediaDate*>(attributes.Object("MediaReleaseDate")));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->Year(), 2019);
}

}  // namespace taggedfiles
