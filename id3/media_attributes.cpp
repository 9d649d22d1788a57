#include "id3/media_attributes.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "base/identifiers.h"
#include "base/ref_ptr.h"
#include "host/media_date.h"
#include "id3/id3_tag.h"
#include "id3/id3v2_texts.h"

namespace {

constexpr char kTitleKey[] = "MediaTrackTitle";
constexpr char kArtistKey[] = "MediaArtist";
constexpr char kAlbumKey[] = "MediaAlbum";
constexpr char kCommentKey[] = "MediaComment";
constexpr char kGenreKey[] = "MediaGenre";
constexpr char kReleaseDateKey[] = "MediaReleaseDate";
constexpr char kTrackNumberKey[] = "MediaTrackNumber";

constexpr int32_t kFirstMonth = 1;
constexpr int32_t kFirstDay = 1;

struct TextField {
    const char* key;
    TextValue& field;
};

std::array<TextField, 4> TextFields(ID3Tag& tag) {
    return {{{kTitleKey, tag.Title()}, {kArtistKey, tag.Artist()}, {kAlbumKey, tag.Album()},
             {kCommentKey, tag.Comment()}}};
}

// Nothing without a host context or when the host cannot make a date object.
void SetReleaseDate(IAttributeList* list, IHostContext* context, int32_t year, int32_t month, int32_t day) {
    auto date = CreateHostObject<IMediaDate>(context, kIMediaDateId);
    if (!date) return;
    date->SetYear(year);
    date->SetMonth(month);
    date->SetDay(day);
    const AttributeValue dateValue = MakeObjectAttribute(date.get());  // the list takes its own reference
    list->SetValue(kReleaseDateKey, &dateValue, 0);
}

}  // namespace

bool ToMediaAttributes(ID3Tag& tag, IAttributeList* list) {
    if (!list) return true;
    const auto texts = TextFields(tag);
    for (const auto& text : texts) {
        AttributeValue value = MakeEmptyAttribute();
        text.field.ToAttributeValue(value);  // borrowed: the list copies it
        list->SetValue(text.key, &value, 0);
    }

    const AttributeValue genreValue = MakeText16Attribute(ID3Tag::GenreName(tag.Genre()));
    list->SetValue(kGenreKey, &genreValue, 0);

    SetReleaseDate(list, tag.HostContext(), tag.Year(), kFirstMonth, kFirstDay);

    const AttributeValue trackValue = MakeIntegerAttribute(tag.Track());
    list->SetValue(kTrackNumberKey, &trackValue, 0);
    return true;
}

bool FromMediaAttributes(ID3Tag& tag, IAttributeList* list) {
    if (!list) return false;
    bool taken = false;
    const auto texts = TextFields(tag);
    for (const auto& text : texts) {
        ScopedAttributeValue value;
        if (list->GetValue(text.key, value.get()) == kResultOk) taken = text.field.AssignAttributeValue(*value);
    }

    {
        ScopedAttributeValue value;
        TextValue name;
        if (list->GetValue(kGenreKey, value.get()) == kResultOk && name.AssignAttributeValue(*value)) {
            tag.SetGenre(static_cast<uint8_t>(ID3Tag::GenreFromName(name.GetText16())));
            taken = true;
        }
    }
    {
        ScopedAttributeValue value;
        if (list->GetValue(kReleaseDateKey, value.get()) == kResultOk && value->Is(AttributeValue::kObject)) {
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
        if (list->GetValue(kTrackNumberKey, value.get()) == kResultOk) {
            tag.SetTrack(value->Is(AttributeValue::kInteger) ? static_cast<uint8_t>(value->integer) : 0);
            taken = true;
        }
    }
    return taken;
}

void ID3v2ToMediaAttributes(const id3v2::Texts& texts, IHostContext* context, IAttributeList* list) {
    if (!list) return;
    const std::pair<const char*, const std::optional<std::u16string>&> strings[] = {
        {kTitleKey, texts.title}, {kArtistKey, texts.artist}, {kAlbumKey, texts.album},
        {kCommentKey, texts.comment}, {kGenreKey, texts.genre}};
    for (const auto& [key, text] : strings) {
        if (!text) continue;
        const AttributeValue value = MakeText16Attribute(text->c_str());
        list->SetValue(key, &value, 0);
    }
    if (texts.date) {
        const int32_t month = texts.date->month > 0 ? texts.date->month : kFirstMonth;
        const int32_t day = texts.date->day > 0 ? texts.date->day : kFirstDay;
        SetReleaseDate(list, context, texts.date->year, month, day);
    }
    if (texts.track) {
        const AttributeValue value = MakeIntegerAttribute(*texts.track);
        list->SetValue(kTrackNumberKey, &value, 0);
    }
}
