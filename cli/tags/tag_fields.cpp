/*
 * Merges and checks tag fields and carries them to and from the host's media attributes. Texts are
 * UTF-8 in TagFields and UTF-16 in the attributes, and both directions run through the table
 * kTextKeys, so a field is read from the same key it is written to. Merging, checking and writing
 * pass over an absent field, whereas a present but empty text is a value like others.
 */
#include "cli/tags/tag_fields.h"

#include "base/identifiers.h"
#include "cli/console/text_convert.h"
#include "host/attribute_keys.h"
#include "host/media_date.h"

namespace cli {

// An empty text or a 0 in `later` counts as given and replaces the value here.
void TagFields::MergeFrom(const TagFields& later) {
    if (later.title) title = later.title;
    if (later.artist) artist = later.artist;
    if (later.album) album = later.album;
    if (later.comment) comment = later.comment;
    if (later.genre) genre = later.genre;
    if (later.year) year = later.year;
    if (later.track) track = later.track;
}

bool CheckTagFields(const TagFields& fields, std::string& error) {
    const struct {
        const std::optional<std::string>& text;
        const char* option;
    } texts[] = {{fields.title, "--title"},
                 {fields.artist, "--artist"},
                 {fields.album, "--album"},
                 {fields.comment, "--comment"},
                 {fields.genre, "--genre"}};
    for (const auto& [text, option] : texts) {
        // Utf16FromUtf8 answers invalid input with the empty text, so an empty result from a text
        // that is not empty means bad UTF-8. A text given empty has to pass, as it asks for
        // removal.
        if (text && !text->empty() && Utf16FromUtf8(*text).empty()) {
            error = std::string(option) + " is not valid UTF-8 text (the terminal's or the shell's encoding?)";
            return false;
        }
    }
    if (fields.track && (*fields.track < 0 || *fields.track > 255)) {
        error = "--track " + std::to_string(*fields.track) + " does not fit an ID3v1 tag (0 to 255)";
        return false;
    }
    if (fields.year && (*fields.year < 0 || *fields.year > 9999)) {
        error = "--year " + std::to_string(*fields.year) + " does not fit an ID3v1 tag (0 to 9999)";
        return false;
    }
    return true;
}

namespace {

// A new text field needs a row here to be read and written; MergeFrom and CheckTagFields name
// their fields separately.
constexpr struct {
    std::optional<std::string> TagFields::*field;
    const char* key;
} kTextKeys[] = {{&TagFields::title, attribute_keys::kMediaTrackTitle},
                 {&TagFields::artist, attribute_keys::kMediaArtist},
                 {&TagFields::album, attribute_keys::kMediaAlbum},
                 {&TagFields::comment, attribute_keys::kMediaComment},
                 {&TagFields::genre, attribute_keys::kMediaGenre}};

}  // namespace

TagFields TagFieldsFromMediaAttributes(const apphost::AttributeList& list) {
    TagFields fields;
    for (const auto& row : kTextKeys) {
        if (auto text = list.Text(row.key)) fields.*row.field = Utf8FromUtf16(*text);
    }
    if (auto track = list.Integer(attribute_keys::kMediaTrackNumber)) fields.track = int32_t(*track);
    // Without a date object, without this interface on it, or when GetYear fails, the year stays
    // absent and does not become 0.
    if (IUnknownBase* date = list.Object(attribute_keys::kMediaReleaseDate)) {
        if (auto year = RefPtr<IMediaDateFields>::Query(date, kIMediaDateFieldsId)) {
            int32_t value = 0;
            if (year->GetYear(&value) == kResultOk) fields.year = value;
        }
    }
    return fields;
}

void SetMediaAttributes(const TagFields& fields, IHostContext* context, apphost::AttributeList& list) {
    for (const auto& row : kTextKeys) {
        if (!(fields.*row.field)) continue;
        // A named variable, because the attribute is made from its bare pointer and the characters
        // must still exist when SetValue runs.
        const std::u16string text = Utf16FromUtf8(*(fields.*row.field));
        const AttributeValue value = MakeText16Attribute(text.c_str());
        list.SetValue(row.key, &value, 0);
    }
    if (fields.track) {
        const AttributeValue value = MakeIntegerAttribute(*fields.track);
        list.SetValue(attribute_keys::kMediaTrackNumber, &value, 0);
    }
    if (fields.year) {
        // If the host makes no date object, the release date is left out and the caller is not
        // told.
        if (auto date = CreateHostObject<IMediaDate>(context, kIMediaDateId)) {
            date->SetYear(*fields.year);
            // Only the year is known, so 2024 is set as 1 January 2024. Reading back asks for the
            // year alone, so the filler never returns as a field.
            date->SetMonth(1);
            date->SetDay(1);
            const AttributeValue value = MakeObjectAttribute(date.get());
            list.SetValue(attribute_keys::kMediaReleaseDate, &value, 0);
        }
    }
}

}  // namespace cli
