#include "cli/gui/page_tags.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace cli {

nlohmann::json TagJson(const TagFields& tag) {
    nlohmann::json fields = nlohmann::json::object();
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {{"title", &tag.title},
                                                                               {"artist", &tag.artist},
                                                                               {"album", &tag.album},
                                                                               {"comment", &tag.comment},
                                                                               {"genre", &tag.genre}};
    for (const auto& [key, value] : texts)
        if (*value) fields[key] = **value;
    if (tag.year) fields["year"] = *tag.year;
    if (tag.track) fields["track"] = *tag.track;
    return fields;
}

TagFields OnlyTheseFields(TagFields tag) {
    for (auto* text : {&tag.title, &tag.artist, &tag.album, &tag.comment})
        if (!*text) *text = std::string();
    if (!tag.track) tag.track = 0;
    return tag;
}

void TakeEditorField(const std::string& name, const std::string& value, TagFields& tag, TagFields& edits) {
    const long parsed = std::strtol(value.c_str(), nullptr, 10);
    const auto number = parsed > 0 ? std::optional<int32_t>(int32_t(parsed)) : std::nullopt;
    const auto text = value.empty() ? std::nullopt : std::optional<std::string>(value);
    const std::pair<const char*, std::optional<std::string> TagFields::*> texts[] = {{"title", &TagFields::title},
                                                                                     {"artist", &TagFields::artist},
                                                                                     {"album", &TagFields::album},
                                                                                     {"comment", &TagFields::comment},
                                                                                     {"genre", &TagFields::genre}};
    for (const auto& [field, member] : texts) {
        if (name != field) continue;
        tag.*member = text;
        edits.*member = value;
    }
    if (name == "year") tag.year = edits.year = number;
    if (name == "track") tag.track = edits.track = number;
}

}  // namespace cli
