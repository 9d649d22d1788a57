/*
 * Turns command-line options, or fields already at hand, into one checked TagChanges and tells
 * which kind of tag it calls for. ParseTagChanges handles texts, genre, date, numbers and pictures
 * in that order and stops at the first one it cannot take. ChangesSetting builds the same
 * structure from a TagFields, with no error to report. From the result, ID3v1FieldsOf picks what
 * goes into an ID3v1 tag, and NeedsID3v2 tells whether something goes beyond it.
 */
#include "cli/tags/tag_changes.h"

#include <algorithm>
#include <cstdlib>

#include "cli/tags/genre_choice.h"
#include "cli/tags/id3v1_block_edit.h"
#include "id3/id3v1_layout.h"

namespace cli {
namespace {

// Digits only, as a whole number up to `most`.
std::optional<int32_t> Whole(const std::string& text, int32_t most) {
    // At most nine digits keep the value within 999999999, so neither strtol nor the cast to
    // int32_t can overflow. Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > most) return std::nullopt;
    return int32_t(value);
}

// An absent option leaves `parsed` unset, so the field stays untouched, while an empty text gives
// number 0, which removes it. "3/12" gives number 3 and total 12; "0/12" is accepted, but its
// total is dropped.
bool ParseNumber(const std::optional<std::string>& given, const char* option, int32_t most,
                 std::optional<NumberOfTotal>& parsed, std::string& error) {
    if (!given) return true;
    parsed.emplace();
    if (given->empty()) return true;
    const auto slash = given->find('/');
    const auto number = Whole(given->substr(0, slash), most);
    // `most` limits the number alone; the total may go up to 9999. Once there is a slash the total
    // must be there and not 0, so "3/" and "3/0" are refused.
    const auto total = slash == std::string::npos ? std::optional<int32_t>() : Whole(given->substr(slash + 1), 9999);
    if (!number || (slash != std::string::npos && (!total || *total == 0))) {
        error = std::string(option) + " " + *given + ": give N or N/TOTAL, N from 0 (none) to " + std::to_string(most);
        return false;
    }
    parsed->number = *number;
    if (*number != 0) parsed->total = total;
    return true;
}

// A year alone (1 to 4 digits), or a date of 4-digit year, month and, optionally, day.
bool ParseDate(const std::string& given, TagChanges& changes, std::string& error) {
    // Starts from removal, an empty date and year 0, which is already the result for an empty
    // text.
    changes.date.emplace();
    changes.year = 0;
    if (given.empty()) return true;
    std::optional<int32_t> year;
    bool valid = false;
    if (given.size() <= 4) {
        year = Whole(given, 9999);
        valid = year.has_value();
    } else if ((given.size() == 7 || given.size() == 10) && given[4] == '-') {
        // Month and day need two digits each: "2024-5" has six characters and never gets here. A
        // ten-character text without the second hyphen gets no day and so fails.
        year = Whole(given.substr(0, 4), 9999);
        const auto month = Whole(given.substr(5, 2), 12);
        const auto day = given.size() == 10 && given[7] == '-' ? Whole(given.substr(8, 2), 31) : std::nullopt;
        valid = year && month && *month >= 1 && (given.size() == 7 || (day && *day >= 1));
    }
    if (!valid) {
        error = "--year " + given + ": give a year (2024) or a date (2024-05 or 2024-05-17)";
        return false;
    }
    changes.year = *year;
    // Year 0 in any form, "0" as well as "0000-05", keeps the empty date set above. Any other year
    // alone is padded, "800" to "0800".
    if (*year == 0) return true;
    // A date frame's year has four digits.
    changes.date = given.size() <= 4 ? std::string(4 - given.size(), '0') + given : given;
    return true;
}

}  // namespace

// A text that is present but empty counts as a change too, since it removes a field.
bool TagChanges::Any() const { return AnyID3v1() || disc || !pictures.empty() || removePictures; }

bool TagChanges::AnyID3v1() const { return texts.Any() || year || track; }

bool TagChanges::NeedsID3v2() const {
    const bool fullDate = date && date->size() > 4;
    const bool total = track && track->total;
    // Removing a disc number or a genre needs no ID3v2 tag, so number 0 here and an empty genre
    // below do not count.
    const bool discNumber = disc && disc->number != 0;
    const bool genre = texts.genre && !texts.genre->empty() && !id3v1Genre;
    // ID3v1.1 takes the last two of the comment's 30 bytes for a zero byte and the track number,
    // so a comment of 29 bytes fits only while no track number is set.
    const size_t commentBytes = track && track->number != 0 ? id3v1::kShortCommentBytes : id3v1::kTextFieldBytes;
    bool textBeyond = false;
    for (const auto& [text, fieldBytes] :
         {std::pair{&texts.title, id3v1::kTextFieldBytes}, std::pair{&texts.artist, id3v1::kTextFieldBytes},
          std::pair{&texts.album, id3v1::kTextFieldBytes}, std::pair{&texts.comment, commentBytes}})
        textBeyond = textBeyond || (*text && !FitsID3v1Field(**text, fieldBytes));
    return fullDate || total || discNumber || !pictures.empty() || genre || textBeyond;
}

TagFields ID3v1FieldsOf(const TagChanges& changes) {
    TagFields fields = changes.texts;
    if (!changes.id3v1Genre) fields.genre.reset();
    // The texts hold no year or track of their own after ParseTagChanges or ChangesSetting, so
    // both come from the checked members.
    fields.year = changes.year;
    if (changes.track) fields.track = changes.track->number;
    return fields;
}

TagChanges ChangesSetting(const TagFields& fields) {
    TagChanges changes;
    changes.texts = fields;
    changes.texts.year.reset();
    changes.texts.track.reset();
    // A genre that ChooseGenre declines stays as it was given, without an ID3v1 entry;
    // ParseTagChanges fails there instead.
    if (fields.genre && !fields.genre->empty()) {
        if (const auto genre = ChooseGenre(*fields.genre)) {
            changes.texts.genre = genre->text;
            changes.id3v1Genre = genre->id3v1Byte;
        }
    }
    // Year 0 and track 0 are left unset here, not turned into a removal as ParseTagChanges does.
    if (fields.year && *fields.year > 0) {
        const std::string year = std::to_string(*fields.year);
        changes.year = fields.year;
        // The min keeps the unsigned subtraction from wrapping around when a year has more than
        // four digits: 800 gets one zero, 12024 none.
        changes.date = std::string(4 - std::min<size_t>(4, year.size()), '0') + year;
    }
    if (fields.track && *fields.track > 0) changes.track = NumberOfTotal{*fields.track, {}};
    return changes;
}

// Clears `changes` first, so nothing of an earlier parse remains. After a false return it may hold
// the fields handled so far.
bool ParseTagChanges(const TagOptions& options, TagChanges& changes, std::string& error) {
    changes = TagChanges();
    changes.texts.title = options.texts.title;
    changes.texts.artist = options.texts.artist;
    changes.texts.album = options.texts.album;
    changes.texts.comment = options.texts.comment;
    changes.texts.genre = options.texts.genre;
    // Year and track are not set yet, so this checks only the texts; ParseDate and ParseNumber see
    // to the ranges.
    if (!CheckTagFields(changes.texts, error)) return false;
    if (changes.texts.genre && !changes.texts.genre->empty()) {
        const auto genre = ChooseGenre(*changes.texts.genre);
        if (!genre) {
            error = "--genre: " + *changes.texts.genre +
                    " is not a genre number of ID3v1's list; allowed: 0 to 147 (mp3host settings --edit-tag lists "
                    "them), or any name";
            return false;
        }
        changes.texts.genre = genre->text;
        changes.id3v1Genre = genre->id3v1Byte;
    }
    if (options.year && !ParseDate(*options.year, changes, error)) return false;
    if (!ParseNumber(options.track, "--track", 255, changes.track, error) ||
        !ParseNumber(options.disc, "--disc", 9999, changes.disc, error))
        return false;
    // Pictures come last, so that no file is read for a command line that fails an earlier check.
    for (const std::string& argument : options.pictures) {
        Picture picture;
        if (!LoadPicture(argument, picture, error)) return false;
        changes.pictures.push_back(std::move(picture));
    }
    changes.removePictures = options.removePictures;
    return true;
}

}  // namespace cli
