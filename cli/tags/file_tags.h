#pragma once
#include <optional>
#include <string>

#include "cli/tags/tag_fields.h"

// The tags of files as TagLib reads and writes them: the program's side of ID3v2, beside the module,
// which writes only ID3v1.
namespace cli {

// The fields of the tags of the sound file open at `descriptor` (FLAC and Ogg comments, WAV INFO and
// ID3 chunks, AIFF ID3, MP3), those it has; none for a file TagLib cannot read. `name` (a path, or how
// the file is named to the user) helps TagLib tell the type. The descriptor's position is kept.
TagFields ReadSourceTags(int descriptor, const std::string& name);

struct Mp3Tags {
    std::optional<TagFields> id3v1;
    std::optional<TagFields> id3v2;
    int id3v2Version = 0;  // 2, 3 or 4 when there is an ID3v2 tag
};

// Both tags of the MP3 file open at `descriptor` as they stand, each on its own. The position is kept.
Mp3Tags ReadMp3Tags(int descriptor, const std::string& name);

// Sets `changes` in the ID3v2 tag of the MP3 file open for reading and writing at `descriptor` (named
// `name` in messages), keeping the tag's other frames (pictures, lyrics, ...) and its version (a 2.2
// tag becomes 2.4, which TagLib writes); the rest of the file, an ID3v1 tag included, stays as it is.
// A file without an ID3v2 tag gets a 2.4 one holding `newTagFields`, or, when that is null, none.
// The file is edited in memory and written back whole. `written` tells whether a tag was written;
// false with a message when the file could not be read or written.
bool WriteID3v2Fields(int descriptor, const std::string& name, const TagFields& changes,
                      const TagFields* newTagFields, bool& written, std::string& error);

}  // namespace cli
