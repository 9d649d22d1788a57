#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cli/tags/picture_file.h"
#include "cli/tags/tag_changes.h"
#include "cli/tags/tag_fields.h"

// The tags of files as TagLib reads and writes them: the program's side of ID3v2, beside the module,
// which writes only ID3v1.
namespace cli {

// A sound file's tags whole: the fields, every property under TagLib's names (upper case), the pictures.
struct SourceTags {
    TagFields fields;
    std::vector<std::pair<std::string, std::vector<std::string>>> properties;  // UTF-8
    std::vector<Picture> pictures;
    // Whether the tags hold something an ID3v1 tag has no place for (a picture, lyrics, ReplayGain, a
    // disc number, an album artist, a text beyond ASCII or longer than its field, ...): an ID3v1 tag
    // alone would lose it. The source's encoder software does not count.
    bool HoldMoreThanID3v1(const std::vector<std::string>& id3v1Genres) const;
};

// The tags of the sound file open at `descriptor` (FLAC and Ogg comments and pictures, WAV INFO and ID3
// chunks, AIFF ID3, MP3), those it has; none for a file TagLib cannot read. `name` (a path, or how
// the file is named to the user) helps TagLib tell the type. The descriptor's position is kept.
SourceTags ReadSourceTags(int descriptor, const std::string& name);

// The MP3 file's tags as an import carries them into another type: its ID3v2 tag's properties and pictures, and
// the ID3v1 tag's fields where the ID3v2 tag has none of its own. The position is kept.
SourceTags ReadMp3TagsToCarry(int descriptor, const std::string& name);

// A picture of an ID3v2 tag as `info` shows it; width and height 0 when its bytes do not tell them.
struct PictureFacts {
    std::string typeName;  // "front cover"
    std::string mimeType, description;
    int32_t width = 0, height = 0;
    size_t byteCount = 0;
};

// A frame of an ID3v2 tag beside the fields: its ID, the description of a TXXX, COMM or WXXX frame, its text.
struct FrameRow {
    std::string id, description, text;
};

// What an ID3v2 tag holds beside the fields its TagFields give.
struct ID3v2Extras {
    std::optional<std::string> date;         // the whole TDRC text, "2024-05-17"
    std::optional<std::string> track, disc;  // "3/12"
    std::vector<PictureFacts> pictures;
    std::optional<std::string> lyrics;  // the first line of the first lyrics frame
    std::vector<FrameRow> otherFrames;  // in the tag's order
};

struct Mp3Tags {
    std::optional<TagFields> id3v1;
    std::optional<TagFields> id3v2;
    int id3v2Version = 0;  // 2, 3 or 4 when there is an ID3v2 tag
    ID3v2Extras id3v2Extras;
};

// Both tags of the MP3 file open at `descriptor` as they stand, each on its own. The position is kept.
Mp3Tags ReadMp3Tags(int descriptor, const std::string& name);

// An ID3v2 tag for a new MP3 file: a source's tags, the changes given on the command line over them.
struct NewID3v2Tag {
    SourceTags source;
    TagChanges given;
    int version = 4;  // 3 or 4
};

// Puts the tag in front of the MP3 file open for reading and writing at `descriptor` (one mp3host is
// writing, without an ID3v2 tag; named `name` in messages). False with a message.
bool PrependID3v2Tag(int descriptor, const std::string& name, const NewID3v2Tag& tag, std::string& error);

}  // namespace cli
