#pragma once
#include <cstdint>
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
    TagFields texts;
    std::optional<int32_t> year;
    std::optional<std::string> date;  // "2024", "2024-05" or "2024-05-17"; empty: removed
    std::optional<NumberOfTotal> track, disc;
    std::vector<Picture> pictures;
    bool removePictures = false;

    bool Any() const;
    // A field the ID3v1 tag has a place for.
    bool AnyID3v1() const;
    // Something only an ID3v2 tag can hold: a total, a disc number, a month and day, a picture.
    bool NeedsID3v2() const;
};

// Changes that set the fields given (a year as a date, a track without a total).
TagChanges ChangesSetting(const TagFields& fields);

// False with a one-line reason when a value cannot be taken (the pictures are read here).
bool ParseTagChanges(const TagOptions& options, TagChanges& changes, std::string& error);

}  // namespace cli
