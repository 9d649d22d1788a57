/*
 * Turns the frames of one ID3v2 tag into a Texts value. ReadTexts hands a TextsBuilder to
 * ReadFrames, which asks Wants before it reads a frame and passes the wanted ones to Take; Finish
 * then settles which date and which comment win. Both callbacks look the id up in kFrameFields, so
 * the ids of all versions fill the same members. An unset optional or an empty string in the
 * builder means that nothing has been found yet. Finish moves the result out, so it comes last and
 * only once.
 */
#include "id3/id3v2_texts.h"

#include <array>
#include <new>
#include <string_view>
#include <vector>

#include "id3/id3v2_frames.h"
#include "id3/id3v2_genre.h"
#include "id3/id3v2_text.h"

namespace id3v2 {

namespace {

constexpr std::u16string_view kValueSeparator = u" / ";
constexpr size_t kLanguageByteCount = 3;

// What a frame id can stand for. A new kind needs rows in kFrameFields and a case in both Wants
// and Take; comments and user texts have their own layout and leave Take before its switch.
enum class Field { kTitle, kArtist, kAlbum, kYear, kDayMonth, kRecordingDate, kTrack, kGenre, kComment, kUserText };

struct FrameField {
    const char* id;
    Field field;
};

// 2.2 ids, then those of 2.3 and 2.4. A tag of one version with the other's date frame is still read.
constexpr std::array<FrameField, 19> kFrameFields = {{
    {"TT2", Field::kTitle},    {"TP1", Field::kArtist},    {"TAL", Field::kAlbum},          {"TYE", Field::kYear},
    {"TDA", Field::kDayMonth}, {"TRK", Field::kTrack},     {"TCO", Field::kGenre},          {"COM", Field::kComment},
    {"TXX", Field::kUserText}, {"TIT2", Field::kTitle},    {"TPE1", Field::kArtist},        {"TALB", Field::kAlbum},
    {"TYER", Field::kYear},    {"TDAT", Field::kDayMonth}, {"TDRC", Field::kRecordingDate}, {"TRCK", Field::kTrack},
    {"TCON", Field::kGenre},   {"COMM", Field::kComment},  {"TXXX", Field::kUserText},
}};

// FFmpeg keeps a comment in a user text of this description.
constexpr std::u16string_view kCommentDescription = u"comment";

const FrameField* FieldOf(const std::string& id) {
    for (const FrameField& entry : kFrameFields)
        if (id == entry.id) return &entry;
    return nullptr;
}

// The non-empty strings of a text frame; its first byte names the encoding.
std::vector<std::u16string> FrameStrings(const std::vector<uint8_t>& data) {
    std::vector<std::u16string> strings;
    if (data.empty()) return strings;
    const auto encoding = EncodingFromByte(data[0]);
    if (!encoding) return strings;
    // The encoding byte is stepped over; a frame of that byte alone gives no strings. Because
    // empty strings are dropped, callers may use front() whenever the list is not empty.
    for (auto& text : DecodeStrings(*encoding, data.data() + 1, data.size() - 1))
        if (!text.empty()) strings.push_back(std::move(text));
    return strings;
}

std::optional<std::u16string> Joined(const std::vector<std::u16string>& strings) {
    if (strings.empty()) return std::nullopt;
    std::u16string joined = strings.front();
    for (size_t i = 1; i < strings.size(); ++i) joined.append(kValueSeparator).append(strings[i]);
    return joined;
}

// Digits at `at`, exactly `count` of them; -1 otherwise.
int32_t Digits(std::u16string_view text, size_t at, size_t count) {
    // Tested before any indexing, so a caller may ask beyond a short text: for "2004-5" the month
    // needs 5 + 2 = 7 characters, there are 6, and the answer is -1.
    if (at + count > text.size()) return -1;
    int32_t value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return -1;
        value = value * 10 + (text[i] - u'0');
    }
    return value;
}

// "yyyy", "yyyy-MM" or "yyyy-MM-dd..." as 2.4 writes timestamps; a year alone as 2.3 does.
std::optional<Date> ParseDate(std::u16string_view text) {
    Date date;
    date.year = Digits(text, 0, 4);
    if (date.year < 0) return std::nullopt;
    // Each part counts only if the one before it held: "2004-13-05" keeps the year alone, as month
    // 13 is out of range and the day is not looked at, while "2004-05-40" keeps year and month.
    const int32_t month = text.size() > 4 && text[4] == u'-' ? Digits(text, 5, 2) : -1;
    if (month >= 1 && month <= 12) {
        date.month = month;
        const int32_t day = text.size() > 7 && text[7] == u'-' ? Digits(text, 8, 2) : -1;
        if (day >= 1 && day <= 31) date.day = day;
    }
    return date;
}

// The number before a "/" that may give the count of tracks.
std::optional<int64_t> ParseTrack(std::u16string_view text) {
    int64_t track = -1;
    // Ends at the first character that is no digit: "5/12" gives 5, "/12" gives nothing. The bound
    // is tested before each step, so ten times the old value plus 9 still fits in 64 bits.
    for (size_t i = 0; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && track < INT32_MAX; ++i)
        track = (track < 0 ? 0 : track) * 10 + (text[i] - u'0');
    return track >= 0 ? std::optional<int64_t>(track) : std::nullopt;
}

struct DescribedText {
    std::u16string description;
    std::u16string text;
};

// A comment (encoding, language, description, text) or a user text (the same without the language).
std::optional<DescribedText> ParseDescribedText(const std::vector<uint8_t>& data, size_t languageByteCount) {
    if (data.size() < 1 + languageByteCount) return std::nullopt;
    const auto encoding = EncodingFromByte(data[0]);
    if (!encoding) return std::nullopt;
    const uint8_t* rest = data.data() + 1 + languageByteCount;
    const size_t restByteCount = data.size() - 1 - languageByteCount;
    // For the bytes 00 'e' 'n' 'g' 00 'H' 'i' the rest is 3 bytes long: the description takes 1,
    // its terminator, and is empty, and the text is "Hi". Without a terminator the description
    // takes everything, no text is left and the frame is refused.
    const size_t descriptionByteCount = FirstStringByteCount(*encoding, rest, restByteCount);
    const auto description = DecodeStrings(*encoding, rest, descriptionByteCount);
    const auto text = DecodeStrings(*encoding, rest + descriptionByteCount, restByteCount - descriptionByteCount);
    if (text.empty() || text.front().empty()) return std::nullopt;
    return DescribedText{description.empty() ? std::u16string() : description.front(), text.front()};
}

// Only A to Z are folded, so "Comment" and "COMMENT" match; kCommentDescription itself must stay
// in lower case.
bool IsCommentDescription(std::u16string_view description) {
    if (description.size() != kCommentDescription.size()) return false;
    for (size_t i = 0; i < description.size(); ++i) {
        const char16_t c =
            description[i] >= u'A' && description[i] <= u'Z' ? description[i] + (u'a' - u'A') : description[i];
        if (c != kCommentDescription[i]) return false;
    }
    return true;
}

class TextsBuilder final : public FrameReceiver {
public:
    // Only while its field is open: the first frame of a kind that gives a value counts, so the rest of a
    // tag that repeats a frame without end is passed over.
    bool Wants(const std::string& id) override {
        const FrameField* entry = FieldOf(id);
        if (!entry) return false;
        switch (entry->field) {
            case Field::kTitle: return !texts_.title;
            case Field::kArtist: return !texts_.artist;
            case Field::kAlbum: return !texts_.album;
            case Field::kYear: return !year_;
            case Field::kDayMonth: return !dayMonth_;
            case Field::kRecordingDate: return !recordingDate_;
            case Field::kTrack: return !texts_.track;
            case Field::kGenre: return !texts_.genre;
            // A comment with a description does not close the field, since a later one without a
            // description goes before it.
            case Field::kComment: return undescribedComment_.empty();
            case Field::kUserText: return userComment_.empty();
        }
        return false;
    }

    void Take(const Frame& frame) override {
        const FrameField* entry = FieldOf(frame.id);
        if (!entry) return;
        if (entry->field == Field::kComment) return TakeComment(frame.data);
        if (entry->field == Field::kUserText) return TakeUserText(frame.data);
        const auto strings = FrameStrings(frame.data);
        if (strings.empty()) return;
        switch (entry->field) {
            case Field::kTitle: SetOnce(texts_.title, Joined(strings)); break;
            case Field::kArtist: SetOnce(texts_.artist, Joined(strings)); break;
            case Field::kAlbum: SetOnce(texts_.album, Joined(strings)); break;
            case Field::kYear: SetOnce(year_, ParseDate(strings.front())); break;
            case Field::kDayMonth: SetOnce(dayMonth_, DayMonth(strings.front())); break;
            case Field::kRecordingDate: SetOnce(recordingDate_, ParseDate(strings.front())); break;
            case Field::kTrack: SetOnce(texts_.track, ParseTrack(strings.front())); break;
            case Field::kGenre: TakeGenre(strings); break;
            case Field::kComment:
            case Field::kUserText: break;
        }
    }

    Texts Finish() {
        // A recording date is used as a whole: if it holds only a year, no month or day is added
        // from a day-month frame. A day-month frame without any year gives no date.
        if (recordingDate_) {
            texts_.date = recordingDate_;
        } else if (year_) {
            texts_.date = year_;
            if (dayMonth_) {
                texts_.date->day = dayMonth_->day;
                texts_.date->month = dayMonth_->month;
            }
        }
        if (!undescribedComment_.empty()) texts_.comment = undescribedComment_;
        else if (!firstComment_.empty()) texts_.comment = firstComment_;
        else if (!userComment_.empty()) texts_.comment = userComment_;
        return std::move(texts_);
    }

private:
    // The first frame of a kind counts; a second one, which a tag should not have, is ignored.
    template <class T>
    static void SetOnce(std::optional<T>& field, std::optional<T> value) {
        // A value that could not be parsed leaves the field open: after a track text of "x", Wants
        // still accepts the next track frame.
        if (!field && value) field = std::move(value);
    }

    // 2.3's "DDMM" beside the year.
    static std::optional<Date> DayMonth(std::u16string_view text) {
        const int32_t day = Digits(text, 0, 2), month = Digits(text, 2, 2);
        if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
        // "3112" gives day 31 and month 12. The year 0 is a filler, as Finish copies only day and
        // month.
        return Date{0, month, day};
    }

    void TakeGenre(const std::vector<std::u16string>& strings) {
        for (const auto& text : strings) {
            // The first string that names a genre wins: with "999" and "Jazz", the number has no
            // genre and gives an empty name, so "Jazz" is used.
            std::u16string name = GenreFromID3v2Text(text);
            if (!name.empty()) return SetOnce(texts_.genre, std::optional<std::u16string>(std::move(name)));
        }
    }

    void TakeComment(const std::vector<uint8_t>& data) {
        auto comment = ParseDescribedText(data, kLanguageByteCount);
        if (!comment) return;
        // Copied, not moved, because the next line may still need the text. ParseDescribedText
        // never returns an empty text, so an empty member here reliably means that none was taken.
        if (firstComment_.empty()) firstComment_ = comment->text;
        if (comment->description.empty() && undescribedComment_.empty()) undescribedComment_ = std::move(comment->text);
    }

    void TakeUserText(const std::vector<uint8_t>& data) {
        auto userText = ParseDescribedText(data, 0);
        if (userText && userComment_.empty() && IsCommentDescription(userText->description))
            userComment_ = std::move(userText->text);
    }

    Texts texts_;
    std::optional<Date> year_, dayMonth_, recordingDate_;
    std::u16string firstComment_, undescribedComment_, userComment_;
};

}  // namespace

Texts ReadTexts(IHostStream* stream, int64_t tagStart, const Header& header) {
    try {
        // The builder lives inside the try block, so what it gathered before memory ran out is
        // dropped with it and the caller gets an empty Texts, not a partial one.
        TextsBuilder builder;
        ReadFrames(stream, tagStart, header, builder);
        return builder.Finish();
    } catch (const std::bad_alloc&) {
        return Texts();
    }
}

}  // namespace id3v2
