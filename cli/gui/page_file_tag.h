#pragma once
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/tags/file_tags.h"
#include "cli/tags/picture_file.h"
#include "cli/tags/tag_fields.h"

namespace cli {

// The tag a file gets from the page, field by field as the page's editor shows it: UTF-8 texts, empty
// where the file has nothing (no default genre, no 0 for a missing track or year).
struct PageTag {
    std::string title, artist, album, albumArtist, track, trackTotal, disc, discTotal, date, genre, comment;
    // The bytes, for a sound file (shared: a copy of the tag for the page's state costs nothing); an MP3 row
    // only shows its facts.
    std::shared_ptr<const Picture> frontCover;
    std::optional<PictureFacts> frontCoverFacts;
    size_t frontCoverHash = 0;  // of the cover's bytes, which a copy for showing leaves out

    bool Empty() const;
};

// A sound file's own tags as the page edits them.
PageTag PageTagFromSource(const SourceTags& source);
// An MP3 file's tags as they stand: ID3v2 where it has a field, else ID3v1.
PageTag PageTagFromMp3(const Mp3Tags& tags);

// The tags an export carries: the source's own (what the page does not show, such as lyrics or other
// pictures), the page's fields over them, an emptied field removed.
SourceTags CarriedWithPageTag(const SourceTags& source, const PageTag& tag);

// The tag as the page's state gives it: every field as a text, "cover" null or its facts.
nlohmann::json PageTagJson(const PageTag& tag);
// A short text that differs for tags that differ (fields and cover), for the page to send back what it shows.
std::string PageTagKey(const PageTag& tag);
// The editor's fields from the page; the cover stays as `tag` has it. False with the field (its JSON
// name) and a reason for the user.
bool TakePageTagJson(const nlohmann::json& fields, PageTag& tag, std::string& field, std::string& error);

// A field the user left in the module's ID3v1 editor (title, artist, album, comment, genre, year, track),
// where 0 means none.
void TakeEditorField(const std::string& name, const std::string& value, PageTag& tag);

// A JPEG or PNG picture as the front cover; false with a reason.
bool TakeFrontCover(std::string bytes, PageTag& tag, std::string& error);

}  // namespace cli
