/*
 * Converts between the tag a source or MP3 file carries, the flat set of texts and front cover the
 * page edits, and the tag written on export. PageTagFromSource and PageTagFromMp3 fill a PageTag,
 * and PageTagJson sends it to the page. Edits come back through TakePageTagJson, TakeEditorField
 * or TakeFrontCover, and CarriedWithPageTag lays the result over the source's other properties and
 * pictures. An empty text means that the field is absent, all the way through.
 */
#include "cli/gui/page_file_tag.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

namespace cli {
namespace {

constexpr int kFrontCoverType = 3;        // the ID3v2 picture type
constexpr size_t kLongestText = 4096;     // bytes of one field: more is a paste gone wrong, not a title
constexpr long kLargestTagNumber = 9999;  // of a track, a disc and their totals

// The source's property names the page shows as its fields; the page's values replace them.
const char* const kShownKeys[] = {"TITLE",      "ARTIST",      "ALBUM",      "ALBUMARTIST", "TRACKNUMBER",
                                  "TRACKTOTAL", "TOTALTRACKS", "DISCNUMBER", "DISCTOTAL",   "TOTALDISCS",
                                  "DATE",       "GENRE",       "COMMENT"};

// The key must match exactly, case included. An entry without values is passed over, and no match
// gives an empty text.
std::string FirstProperty(const SourceTags& source, const std::string& key) {
    for (const auto& [name, values] : source.properties)
        if (name == key && !values.empty()) return values.front();
    return {};
}

// "2/4" into its number and total.
void SplitNumber(const std::string& text, std::string& number, std::string& total) {
    // "2/4" gives "2" and "4". Without a slash the whole text is the number and `total` keeps what
    // it had, which lets the callers look for it elsewhere.
    const size_t slash = text.find('/');
    number = text.substr(0, slash);
    if (slash != std::string::npos) total = text.substr(slash + 1);
}

std::string Joined(const std::string& number, const std::string& total) {
    return total.empty() ? number : number + "/" + total;
}

// Reads leading digits and ignores what follows, so "7b" gives 7. Zero, negative and too large
// values, and texts without a number, give none.
std::optional<int32_t> NumberOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || value <= 0 || value > INT32_MAX) return std::nullopt;
    return int32_t(value);
}

// The length is tested first, so a text that is too short is refused before the iterators could
// run past its end.
bool Digits(const std::string& text, size_t from, size_t count) {
    if (text.size() < from + count) return false;
    return std::all_of(text.begin() + long(from), text.begin() + long(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// "2024", "2024-05", "2024-05-17", as ID3v2.4 and Vorbis comments write a date.
bool IsDate(const std::string& text) {
    if (!Digits(text, 0, 4)) return false;
    if (text.size() == 4) return true;
    if (text.size() < 7 || text[4] != '-' || !Digits(text, 5, 2)) return false;
    // Digits has already vouched for both characters, so atoi sees a plain two-digit number.
    const int month = std::atoi(text.substr(5, 2).c_str());
    if (month < 1 || month > 12) return false;
    if (text.size() == 7) return true;
    if (text.size() != 10 || text[7] != '-' || !Digits(text, 8, 2)) return false;
    const int day = std::atoi(text.substr(8, 2).c_str());
    return day >= 1 && day <= 31;
}

// A track or disc number or total: empty, or 1 to 9999.
bool IsTagNumber(const std::string& text) {
    if (text.empty()) return true;
    // At most four digits keeps strtol far from overflow. "0012" passes as 12, while "0" and
    // "0000" fail the range test below.
    if (text.size() > 4 || !Digits(text, 0, text.size())) return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value >= 1 && value <= kLargestTagNumber;
}

// Removes spaces only; tabs and line breaks stay.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    return text.substr(start);
}

// Ties a JSON name to the PageTag member that holds it, so one loop can read or write the whole
// set of texts.
struct TextField {
    const char* json;
    std::string PageTag::*member;
};
// PageTag::Empty, PageTagJson and TakePageTagJson all walk this table; a text field added here
// reaches all three, but CarriedWithPageTag lists its fields separately.
constexpr TextField kTextFields[] = {
    {"title", &PageTag::title},     {"artist", &PageTag::artist},
    {"album", &PageTag::album},     {"albumArtist", &PageTag::albumArtist},
    {"track", &PageTag::track},     {"trackTotal", &PageTag::trackTotal},
    {"disc", &PageTag::disc},       {"discTotal", &PageTag::discTotal},
    {"date", &PageTag::date},       {"genre", &PageTag::genre},
    {"comment", &PageTag::comment},
};

nlohmann::json CoverJson(const PictureFacts& facts) {
    return {{"mimeType", facts.mimeType}, {"width", facts.width}, {"height", facts.height}, {"bytes", facts.byteCount}};
}

PictureFacts FactsOf(const Picture& picture) {
    PictureFacts facts;
    facts.typeName = PictureTypeName(picture.type);
    facts.mimeType = picture.mimeType;
    facts.byteCount = picture.bytes.size();
    // A picture whose bytes cannot be read as an image keeps its type and size, and its dimensions
    // stay at their defaults.
    if (const auto image = ImageFactsOf(picture.bytes)) {
        facts.width = image->width;
        facts.height = image->height;
    }
    return facts;
}

// The texts both kinds of file keep as tag fields.
PageTag TextsOf(const TagFields& fields) {
    PageTag tag;
    tag.title = fields.title.value_or("");
    tag.artist = fields.artist.value_or("");
    tag.album = fields.album.value_or("");
    tag.comment = fields.comment.value_or("");
    tag.genre = fields.genre.value_or("");
    return tag;
}

}  // namespace

bool PageTag::Empty() const {
    for (const TextField& field : kTextFields)
        if (!(this->*field.member).empty()) return false;
    // Both are tested because a tag read from an MP3 has only the facts of its cover, not the
    // picture.
    return !frontCover && !frontCoverFacts;
}

// Texts come from the parsed fields and the rest from the raw properties. A total written with the
// number wins: TRACKNUMBER "3/12" gives 12 whatever TRACKTOTAL says, and TRACKTOTAL is asked
// before TOTALTRACKS.
PageTag PageTagFromSource(const SourceTags& source) {
    const TagFields& fields = source.fields;
    PageTag tag = TextsOf(fields);
    tag.albumArtist = FirstProperty(source, "ALBUMARTIST");
    tag.date = FirstProperty(source, "DATE");
    // The full date is preferred, since the year field would lose its month and day.
    if (tag.date.empty() && fields.year) tag.date = std::to_string(*fields.year);
    SplitNumber(FirstProperty(source, "TRACKNUMBER"), tag.track, tag.trackTotal);
    for (const char* key : {"TRACKTOTAL", "TOTALTRACKS"})
        if (tag.trackTotal.empty()) tag.trackTotal = FirstProperty(source, key);
    SplitNumber(FirstProperty(source, "DISCNUMBER"), tag.disc, tag.discTotal);
    for (const char* key : {"DISCTOTAL", "TOTALDISCS"})
        if (tag.discTotal.empty()) tag.discTotal = FirstProperty(source, key);
    // Only the first front cover is taken; CarriedWithPageTag drops any further ones.
    const auto cover = std::find_if(source.pictures.begin(), source.pictures.end(),
                                    [](const Picture& picture) { return picture.type == kFrontCoverType; });
    if (cover != source.pictures.end()) {
        tag.frontCover = std::make_shared<const Picture>(*cover);
        tag.frontCoverFacts = FactsOf(*cover);
        tag.frontCoverHash = std::hash<std::string>{}(cover->bytes);
    }
    return tag;
}

// Starts from the ID3v1 fields and merges the ID3v2 ones into them. The extras are preferred for
// date and track, because they can hold a full date or a "3/12" that the plain numbers cannot.
PageTag PageTagFromMp3(const Mp3Tags& tags) {
    TagFields fields = tags.id3v1.value_or(TagFields{});
    if (tags.id3v2) fields.MergeFrom(*tags.id3v2);
    PageTag tag = TextsOf(fields);
    const ID3v2Extras& extras = tags.id3v2Extras;
    tag.date = extras.date.value_or(fields.year ? std::to_string(*fields.year) : "");
    SplitNumber(extras.track.value_or(fields.track ? std::to_string(*fields.track) : ""), tag.track, tag.trackTotal);
    SplitNumber(extras.disc.value_or(""), tag.disc, tag.discTotal);
    // TPE2 is the frame commonly used for the album artist; the first one with a text is kept.
    for (const FrameRow& row : extras.otherFrames)
        if (row.id == "TPE2" && tag.albumArtist.empty()) tag.albumArtist = row.text;
    // Only the facts are known here, so frontCover and its hash are not set and the JSON gets no
    // cover key.
    for (const PictureFacts& picture : extras.pictures)
        if (picture.typeName == PictureTypeName(kFrontCoverType) && !tag.frontCoverFacts) tag.frontCoverFacts = picture;
    return tag;
}

// Properties the page does not show are copied as they are. The shown ones are left out and
// written anew from the page, so a field the user emptied disappears instead of returning from the
// source.
SourceTags CarriedWithPageTag(const SourceTags& source, const PageTag& tag) {
    SourceTags carried;
    // A description that stood for the comment is the comment: the page's comment replaces it.
    const bool descriptionIsComment = FirstProperty(source, "COMMENT").empty();
    for (const auto& [key, values] : source.properties) {
        const bool shown = std::any_of(std::begin(kShownKeys), std::end(kShownKeys),
                                       [&key = key](const char* name) { return key == name; });
        if (shown || (key == "DESCRIPTION" && descriptionIsComment)) continue;
        carried.properties.emplace_back(key, values);
    }
    // Totals go into the number, as "2/4", so separate total properties of the source are not
    // written again.
    const std::pair<const char*, std::string> fields[] = {
        {"TITLE", tag.title},     {"ARTIST", tag.artist},
        {"ALBUM", tag.album},     {"ALBUMARTIST", tag.albumArtist},
        {"DATE", tag.date},       {"TRACKNUMBER", Joined(tag.track, tag.trackTotal)},
        {"GENRE", tag.genre},     {"DISCNUMBER", Joined(tag.disc, tag.discTotal)},
        {"COMMENT", tag.comment},
    };
    for (const auto& [key, value] : fields)
        if (!value.empty()) carried.properties.push_back({key, {value}});

    TagFields& out = carried.fields;
    // An empty text becomes an absent field, not a field with an empty value.
    auto text = [](const std::string& value) {
        return value.empty() ? std::nullopt : std::optional<std::string>(value);
    };
    out.title = text(tag.title);
    out.artist = text(tag.artist);
    out.album = text(tag.album);
    out.comment = text(tag.comment);
    out.genre = text(tag.genre);
    // The first four characters are the year: "2024-05-17" gives 2024, and an empty date gives
    // none.
    out.year = NumberOf(tag.date.substr(0, 4));
    out.track = NumberOf(tag.track);

    // The source's front covers are always left out, so removing the cover on the page removes it
    // from the export. The page's cover goes in front of the other pictures.
    for (const Picture& picture : source.pictures)
        if (picture.type != kFrontCoverType) carried.pictures.push_back(picture);
    if (tag.frontCover) carried.pictures.insert(carried.pictures.begin(), *tag.frontCover);
    return carried;
}

nlohmann::json PageTagJson(const PageTag& tag) {
    nlohmann::json json = nlohmann::json::object();
    for (const TextField& field : kTextFields) json[field.json] = tag.*field.member;
    json["cover"] = tag.frontCoverFacts ? CoverJson(*tag.frontCoverFacts) : nlohmann::json(nullptr);
    // The hash is set together with the facts, so "cover" is an object here. It is sent as text
    // because a JavaScript number cannot hold every 64-bit value exactly.
    if (tag.frontCoverHash != 0)
        json["cover"]["key"] = std::to_string(tag.frontCoverHash);  // a new cover, a new address
    return json;
}

// Equal tags give equal keys within one run; std::hash promises nothing across runs, so the key is
// not fit for storing.
std::string PageTagKey(const PageTag& tag) {
    // Tags read from files may hold invalid UTF-8, on which dump would throw by default; this
    // handler replaces the bad bytes.
    const std::string fields = PageTagJson(tag).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::to_string(std::hash<std::string>{}(fields)) + "-" + std::to_string(tag.frontCoverHash);
}

// All or nothing: the fields are checked on a copy, and `tag` changes only when every rule holds.
// On a refused value `field` names the culprit so that the page can show the error beside it.
bool TakePageTagJson(const nlohmann::json& fields, PageTag& tag, std::string& field, std::string& error) {
    if (!fields.is_object()) {
        error = "the tag's fields are missing";
        return false;
    }
    PageTag taken = tag;
    for (const TextField& text : kTextFields) {
        const auto found = fields.find(text.json);
        // A field the page did not send keeps its present value; to clear one, the page sends an
        // empty text.
        if (found == fields.end()) continue;
        field = text.json;
        if (!found->is_string()) {
            error = "this field takes a text";
            return false;
        }
        std::string value = Trimmed(found->get<std::string>());
        if (value.size() > kLongestText) {
            error = "at most " + std::to_string(kLongestText) + " bytes";
            return false;
        }
        taken.*text.member = std::move(value);
    }
    // The values are references into `taken`, so these checks have to run before it is moved into
    // `tag`.
    const struct {
        const char* json;
        const std::string& value;
        const char* rule;
    } numbers[] = {{"track", taken.track, "a track number is 1 to 9999"},
                   {"trackTotal", taken.trackTotal, "the number of tracks is 1 to 9999"},
                   {"disc", taken.disc, "a disc number is 1 to 9999"},
                   {"discTotal", taken.discTotal, "the number of discs is 1 to 9999"}};
    for (const auto& number : numbers) {
        if (IsTagNumber(number.value)) continue;
        field = number.json;
        error = number.rule;
        return false;
    }
    // Checked on the merged result, so clearing the track number alone is refused while an earlier
    // total remains.
    if (!taken.trackTotal.empty() && taken.track.empty()) {
        field = "track";
        error = "the number of tracks needs the track's own number";
        return false;
    }
    if (!taken.discTotal.empty() && taken.disc.empty()) {
        field = "disc";
        error = "the number of discs needs the disc's own number";
        return false;
    }
    if (!taken.date.empty() && !IsDate(taken.date)) {
        field = "date";
        error = "a date is a year (2024), a month (2024-05) or a day (2024-05-17)";
        return false;
    }
    // The loop leaves the name of the last field it read here; empty tells the caller that none
    // was refused.
    field.clear();
    tag = std::move(taken);
    return true;
}

// Takes one field at a time, under the name the editor's view uses; other names are ignored. Year
// and track count as cleared when they hold no number above 0, so "0" empties them.
void TakeEditorField(const std::string& name, const std::string& value, PageTag& tag) {
    const long number = std::strtol(value.c_str(), nullptr, 10);
    const std::string numberText = number > 0 ? std::to_string(number) : std::string();
    if (name == "title") tag.title = value;
    if (name == "artist") tag.artist = value;
    if (name == "album") tag.album = value;
    if (name == "comment") tag.comment = value;
    if (name == "genre") tag.genre = value;
    // The ID3v1 editor has a year and a track alone: a date or a total of the page's goes with them.
    if (name == "year" && numberText != tag.date.substr(0, 4)) tag.date = numberText;
    // Going from track 2 to 5 keeps the total, but clearing the track clears it too, because a
    // total may not stand without a number.
    if (name == "track" && numberText != tag.track) {
        tag.track = numberText;
        if (numberText.empty()) tag.trackTotal.clear();
    }
}

// Size and format are checked before `tag` is touched, so a refused picture leaves the earlier
// cover in place.
bool TakeFrontCover(std::string bytes, PageTag& tag, std::string& error) {
    if (bytes.size() > kMaxPictureByteCount) {
        // The shift turns bytes into units of 1048576 for the message.
        error = "a cover is at most " + std::to_string(kMaxPictureByteCount >> 20) + " MB";
        return false;
    }
    const auto image = ImageFactsOf(bytes);
    if (!image) {
        error = "a cover is a JPEG or PNG picture";
        return false;
    }
    Picture picture;
    picture.type = kFrontCoverType;
    // The type is taken from the bytes themselves, not from anything the sender claimed.
    picture.mimeType = image->mimeType;
    picture.bytes = std::move(bytes);
    // Facts and hash are taken while `picture` still owns its bytes; the last step moves it away.
    tag.frontCoverFacts = FactsOf(picture);
    tag.frontCoverHash = std::hash<std::string>{}(picture.bytes);
    tag.frontCover = std::make_shared<const Picture>(std::move(picture));
    return true;
}

}  // namespace cli
