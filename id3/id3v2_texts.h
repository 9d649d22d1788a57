#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "host/host_stream.h"
#include "id3/id3v2_header.h"

// What an ID3v2 tag says of the fields that an ID3v1 tag also has. A field the tag lacks, or
// holds empty, stays unset.
namespace id3v2 {

struct Date {
    int32_t year = 0;
    int32_t month = 0;  // 0 when the tag gives only the year
    int32_t day = 0;
};

struct Texts {
    std::optional<std::u16string> title, artist, album, comment, genre;
    std::optional<Date> date;
    std::optional<int64_t> track;

    bool Empty() const { return !title && !artist && !album && !comment && !genre && !date && !track; }
};

// The tag that begins at `tagStart` with `header`. Several strings in one text frame are joined
// with " / "; the comment is the first one without a description, else the first one, else a user
// text described "comment" (as FFmpeg writes it); a recording
// date ("TDRC") goes before a year ("TYER"). Never throws: when memory runs out, nothing is known.
Texts ReadTexts(IHostStream* stream, int64_t tagStart, const Header& header);

}  // namespace id3v2
