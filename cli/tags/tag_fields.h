#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "apphost/attribute_list.h"
#include "host/host_context.h"

namespace cli {

// The tag fields a user gives on the command line (UTF-8); absent ones are left as they are.
struct TagFields {
    std::optional<std::string> title, artist, album, comment, genre;
    std::optional<int32_t> year, track;

    bool Any() const { return title || artist || album || comment || genre || year || track; }
    // Later fields win over this one's.
    void MergeFrom(const TagFields& later);
};

// Texts in UTF-8, year and track as an ID3v1 tag holds them; a one-line reason otherwise.
bool CheckTagFields(const TagFields& fields, std::string& error);

// The media attributes of a reader's list (those it published from the file's tag).
TagFields TagFieldsFromMediaAttributes(const apphost::AttributeList& list);
// Sets the media attributes of the fields present; the release date is a host
// date object made by `context`.
void SetMediaAttributes(const TagFields& fields, IHostContext* context, apphost::AttributeList& list);

}  // namespace cli
