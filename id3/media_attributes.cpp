/*
 * Moves tag fields between an ID3v1 record, the texts of an ID3v2 tag and the host's attribute
 * list. All writing to the list goes through TagsToMediaAttributes, which picks the source field
 * by field; ToMediaAttributes calls it with empty ID3v2 texts, so that every value comes from the
 * record. FromMediaAttributes goes the other way and fills the record from the keys it finds. Both
 * directions reach the record's four texts through TextFields.
 */
#include "id3/media_attributes.h"

#include <array>
#include <iterator>
#include <optional>
#include <string>

#include "base/identifiers.h"
#include "base/ref_ptr.h"
#include "host/attribute_keys.h"
#include "host/media_date.h"
#include "host/text_attribute.h"
#include "id3/id3_tag.h"
#include "id3/id3v2_texts.h"

namespace {

constexpr int32_t kFirstMonth = 1;
constexpr int32_t kFirstDay = 1;

// Refers to the tag's own text, so assigning through it changes the tag, and it must not outlive
// that tag.
struct TextField {
    const char* key;
    TextValue& field;
};

std::array<TextField, 4> TextFields(ID3Tag& tag) {
    return {{{attribute_keys::kMediaTrackTitle, tag.Title()},
             {attribute_keys::kMediaArtist, tag.Artist()},
             {attribute_keys::kMediaAlbum, tag.Album()},
             {attribute_keys::kMediaComment, tag.Comment()}}};
}

// Nothing without a host context or when the host cannot make a date object.
void SetReleaseDate(IAttributeList* list, IHostContext* context, int32_t year, int32_t month, int32_t day) {
    auto date = CreateHostObject<IMediaDate>(context, kIMediaDateId);
    if (!date) return;
    date->SetYear(year);
    date->SetMonth(month);
    date->SetDay(day);
    const AttributeValue dateValue = MakeObjectAttribute(date.get());  // the list takes its own reference
    list->SetValue(attribute_keys::kMediaReleaseDate, &dateValue, 0);
}

}  // namespace

bool ToMediaAttributes(ID3Tag& tag, IAttributeList* list) {
    TagsToMediaAttributes(&tag, id3v2::Texts(), tag.HostContext(), list);
    return true;
}

bool FromMediaAttributes(ID3Tag& tag, IAttributeList* list) {
    if (!list) return false;
    bool taken = false;
    const auto texts = TextFields(tag);
    for (const auto& text : texts) {
        ScopedAttributeValue value;
        // A key the list lacks leaves both the tag's text and the result so far as they were.
        if (list->GetValue(text.key, value.get()) == kResultOk) taken = AssignAttributeValue(text.field, *value);
    }

    {
        ScopedAttributeValue value;
        // The record holds its genre as a number, so the name goes into a temporary text first and
        // is then looked up.
        TextValue name;
        if (list->GetValue(attribute_keys::kMediaGenre, value.get()) == kResultOk &&
            AssignAttributeValue(name, *value)) {
            tag.SetGenre(static_cast<uint8_t>(ID3Tag::GenreFromName(name.GetText16())));
            taken = true;
        }
    }
    {
        ScopedAttributeValue value;
        if (list->GetValue(attribute_keys::kMediaReleaseDate, value.get()) == kResultOk &&
            value->Is(AttributeValue::kObject)) {
            // Only the year is read back. An object without the date fields interface leaves the
            // tag's year alone and does not count as taken.
            auto fields = RefPtr<IMediaDateFields>::Query(value->object, kIMediaDateFieldsId);
            int32_t year = 0;
            if (fields && fields->GetYear(&year) == kResultOk) {
                tag.SetYear(year);
                taken = true;
            }
        }
    }
    {
        ScopedAttributeValue value;
        if (list->GetValue(attribute_keys::kMediaTrackNumber, value.get()) == kResultOk) {
            // A value of another type than integer sets track 0 and still counts as taken.
            tag.SetTrack(value->Is(AttributeValue::kInteger) ? static_cast<uint8_t>(value->integer) : 0);
            taken = true;
        }
    }
    return taken;
}

void TagsToMediaAttributes(ID3Tag* id3v1, const id3v2::Texts& id3v2, IHostContext* context, IAttributeList* list) {
    if (!list) return;
    const auto setText16 = [list](const char* key, const char16_t* text) {
        const AttributeValue value = MakeText16Attribute(text);  // borrowed: the list copies it
        list->SetValue(key, &value, 0);
    };
    // Index i must mean the same field here, in textKeys and in TextFields, since the loop below
    // uses it for all three.
    const std::optional<std::u16string>* id3v2Texts[] = {&id3v2.title, &id3v2.artist, &id3v2.album, &id3v2.comment};
    const char* const textKeys[] = {attribute_keys::kMediaTrackTitle, attribute_keys::kMediaArtist,
                                    attribute_keys::kMediaAlbum, attribute_keys::kMediaComment};
    for (size_t i = 0; i < std::size(textKeys); ++i) {
        if (*id3v2Texts[i]) {
            setText16(textKeys[i], (*id3v2Texts[i])->c_str());
        } else if (id3v1) {
            AttributeValue value = MakeEmptyAttribute();
            ToAttributeValue(TextFields(*id3v1)[i].field, value);  // borrowed: the list copies it
            list->SetValue(textKeys[i], &value, 0);
        }
    }

    if (id3v2.genre) setText16(attribute_keys::kMediaGenre, id3v2.genre->c_str());
    else if (id3v1) setText16(attribute_keys::kMediaGenre, ID3Tag::GenreName(id3v1->Genre()));

    if (id3v2.date) {
        // A date that gives only 2004 has month and day 0 and goes out as 1 January 2004. The two
        // tags' dates are not mixed: the record's year is not consulted here.
        const int32_t month = id3v2.date->month > 0 ? id3v2.date->month : kFirstMonth;
        const int32_t day = id3v2.date->day > 0 ? id3v2.date->day : kFirstDay;
        SetReleaseDate(list, context, id3v2.date->year, month, day);
    } else if (id3v1) {
        SetReleaseDate(list, context, id3v1->Year(), kFirstMonth, kFirstDay);
    }

    if (id3v2.track || id3v1) {
        // With a record present the key is set even when its track number is 0; the braces widen
        // that number so that both choices have one type.
        const AttributeValue value = MakeIntegerAttribute(id3v2.track ? *id3v2.track : int64_t{id3v1->Track()});
        list->SetValue(attribute_keys::kMediaTrackNumber, &value, 0);
    }
}
