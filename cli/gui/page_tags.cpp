/*
 * Gives an unset title, artist, album, comment or track an explicit empty value, leaving set ones
 * alone.
 */
#include "cli/gui/page_tags.h"

namespace cli {

TagFields OnlyTheseFields(TagFields tag) {
    for (auto* text : {&tag.title, &tag.artist, &tag.album, &tag.comment})
        if (!*text) *text = std::string();
    if (!tag.track) tag.track = 0;
    return tag;
}

}  // namespace cli
