#pragma once
#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/tags/picture_file.h"
#include "cli/tags/tag_fields.h"

namespace cli {

// A number with the count it belongs to ("3", "3/12"); number 0 removes it.
struct NumberOfTotal {
    int32_t number = 0;
    std::optional<int32_t> total;
};

// The tag changes asked for on `mp3host tag`'s command line, as given (texts in UTF-8, numbers as text).
struct TagOptions {
    TagFields texts;  // title, artist, album, comment, genre; year and track are the texts below
    std::optional<std::string> year, track, disc;
    std::vector<std::string> pictures;  // FILE or FILE:TYPE
    bool removePictures = false;
};

// The same, checked: what each field becomes. An empty text, a year or number 0 removes the field.
struct TagChanges {
    TagFields texts;                    // a genre in the list's spelling where it names an entry of the list
    std::optional<uint8_t> id3v1Genre;  // the list's entry for a genre given; none: not in the list
    std::optional<int32_t> year;
    std::optional<std::string> date;  // "2024", "2024-05" or "2024-05-17"; empty: removed
    std::optional<NumberOfTotal> track, disc;
    std::vector<Picture> pictures;
    bool removePictures = false;

    bool Any() const;
    // A field the ID3v1 tag has a place for.
    bool AnyID3v1() const;
    // Something only an ID3v2 tag can hold: a total, a disc number, a month and day, a picture, a genre
    // not in ID3v1's list, a text beyond ASCII (readers differ on the rest) or longer than its ID3v1 field.
    bool NeedsID3v2() const;
};

// The fields an ID3v1 tag takes of the changes: the texts, a genre of its list (no other), the year and
// the track number (0 where the changes remove them).
TagFields ID3v1FieldsOf(const TagChanges& changes);

// Changes that set the fields given (a year as a date, a track without a total).
TagChanges ChangesSetting(const TagFields& fields);

// False with a one-line reason when a value cannot be taken (the pictures are read here).
bool ParseTagChanges(const TagOptions& options, TagChanges& changes, std::string& error);

}  // namespace cli
