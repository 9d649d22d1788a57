/*
 * Follows a tag through the page: it is read from a source's or an MP3's tags into a PageTag,
 * shown as JSON, changed by the page's fields, by the module's editor or by a new cover, and
 * finally laid over the source's other tags. In a PageTag the text fields use an empty string for
 * "no value", while the source's side has optional fields and lists of values under a key. Much of
 * what is checked here is the translation between those two forms. Pictures are made in memory, so
 * no test needs a file.
 */
#include "cli/gui/page_file_tag.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using cli::PageTag;
using cli::SourceTags;

// The header of a PNG picture of `width` x `height` pixels: all that its facts are read from.
std::string PngHeader(int width, int height) {
    // The length must be given because the literal holds zero bytes: without it the string would
    // end after the 8 signature bytes. The 16 are that signature, the four-byte chunk length 13
    // and the name IHDR.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores both sizes as four bytes, highest first: 500 becomes 00 00 01 F4.
    for (const int size : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char((size >> shift) & 0xFF));
    // Width and height fill 8 of the chunk's 13 bytes; these zeros cover the rest and the place of
    // the checksum, which is not computed. The last byte lies outside the sizes, so a test can
    // change it and get a different picture of the same dimensions.
    bytes.append(13, '\0');
    return bytes;
}

// The type is the picture's role, where 3 means front cover. The MIME type is fixed, so the bytes
// passed should be a PNG.
cli::Picture PictureOfType(int type, const std::string& bytes) {
    cli::Picture picture;
    picture.type = type;
    picture.mimeType = "image/png";
    picture.bytes = bytes;
    return picture;
}

// Finds the first entry whose key matches exactly, case included, or gives null. The pointer leads
// into `tags` and is good only while that object lives unchanged.
const std::vector<std::string>* Property(const SourceTags& tags, const std::string& key) {
    for (const auto& [name, values] : tags.properties)
        if (name == key) return &values;
    return nullptr;
}

TEST(PageFileTag, ShowsASourcesOwnFieldsAndNothingElse) {
    SourceTags source;
    source.fields.title = "Song";
    source.fields.genre = "Shoegaze";
    source.fields.year = 2024;
    // The properties say more than the plain fields: DATE holds the whole day where the year is
    // just 2024. The track's number and total share one value, "2/4", while the disc has a key for
    // each, and both forms must end up as two separate texts.
    source.properties = {{"TITLE", {"Song"}},   {"DATE", {"2024-05-17"}}, {"TRACKNUMBER", {"2/4"}},
                         {"DISCNUMBER", {"1"}}, {"DISCTOTAL", {"2"}},     {"ALBUMARTIST", {"Various"}},
                         {"LYRICS", {"la la"}}};
    // The front cover comes second on purpose: taking simply the first picture would show 1 x 1
    // instead of 500 x 400.
    source.pictures = {PictureOfType(4, PngHeader(1, 1)), PictureOfType(3, PngHeader(500, 400))};
    const PageTag tag = cli::PageTagFromSource(source);
    EXPECT_EQ(tag.title, "Song");
    EXPECT_EQ(tag.artist, "");
    EXPECT_EQ(tag.genre, "Shoegaze");
    EXPECT_EQ(tag.date, "2024-05-17");
    EXPECT_EQ(tag.track, "2");
    EXPECT_EQ(tag.trackTotal, "4");
    EXPECT_EQ(tag.disc, "1");
    EXPECT_EQ(tag.discTotal, "2");
    EXPECT_EQ(tag.albumArtist, "Various");
    // An assertion that stops the test, since the next lines dereference the facts.
    ASSERT_TRUE(tag.frontCoverFacts);
    EXPECT_EQ(tag.frontCoverFacts->width, 500);
    EXPECT_EQ(tag.frontCoverFacts->height, 400);

    // A file with nothing shows nothing: no genre, no 0 for a track or a year.
    const PageTag empty = cli::PageTagFromSource(SourceTags{});
    EXPECT_TRUE(empty.Empty());
    const nlohmann::json shown = cli::PageTagJson(empty);
    // Walks whatever keys the JSON has, so a field added later must be empty here too.
    for (const auto& [key, value] : shown.items()) {
        SCOPED_TRACE(key);
        if (key == "cover") EXPECT_TRUE(value.is_null());
        else EXPECT_EQ(value, "");
    }
}

TEST(PageFileTag, ShowsAnMp3sID3v2FieldsOverItsID3v1Fields) {
    cli::Mp3Tags tags;
    // Both tags are optional and must be created before their fields can be set.
    tags.id3v1 = cli::TagFields{};
    tags.id3v1->title = "Short";
    tags.id3v1->artist = "Band";
    tags.id3v1->year = 1999;
    tags.id3v2 = cli::TagFields{};
    // The ID3v2 tag has a title but no artist, so the merge has to work field by field: the title
    // comes from here and the artist from ID3v1. The full date likewise stands over the bare year
    // 1999.
    tags.id3v2->title = "The Whole Title";
    tags.id3v2Extras.date = "1999-12-31";
    tags.id3v2Extras.track = "3/12";
    // TPE2 is the ID3v2 frame that players commonly read as the album artist.
    tags.id3v2Extras.otherFrames = {{"TPE2", "", "Various"}};
    const PageTag tag = cli::PageTagFromMp3(tags);
    EXPECT_EQ(tag.title, "The Whole Title");
    EXPECT_EQ(tag.artist, "Band");
    EXPECT_EQ(tag.date, "1999-12-31");
    EXPECT_EQ(tag.track, "3");
    EXPECT_EQ(tag.trackTotal, "12");
    EXPECT_EQ(tag.albumArtist, "Various");
    EXPECT_TRUE(cli::PageTagFromMp3(cli::Mp3Tags{}).Empty());
}

TEST(PageFileTag, CarriesTheSourcesOtherTagsWithThePagesFieldsOverThem) {
    SourceTags source;
    source.fields.title = "Old";
    source.fields.comment = "described";
    // The comment is stored under DESCRIPTION here, not COMMENT. Once the page's comment is
    // written as COMMENT the old key has to go, or the result would carry two differing comments.
    source.properties = {{"TITLE", {"Old"}},
                         {"GENRE", {"Jazz"}},
                         {"DESCRIPTION", {"described"}},
                         {"LYRICS", {"la la"}},
                         {"TRACKTOTAL", {"9"}}};
    source.pictures = {PictureOfType(3, PngHeader(2, 2)), PictureOfType(4, PngHeader(1, 1))};
    PageTag tag = cli::PageTagFromSource(source);
    tag.title = "New";
    tag.genre = "";  // emptied: removed
    tag.comment = "mine";
    // Only the number is changed. The total of 9, read from TRACKTOTAL, stays in the tag, so the
    // two are written together as "3/9" and the separate key is dropped.
    tag.track = "3";
    tag.date = "2024-05";
    tag.disc = "1";
    tag.discTotal = "2";
    tag.frontCover.reset();

    const SourceTags carried = cli::CarriedWithPageTag(source, tag);
    const std::vector<std::pair<std::string, const char*>> expected = {
        {"TITLE", "New"},       {"COMMENT", "mine"},   {"LYRICS", "la la"},
        {"TRACKNUMBER", "3/9"}, {"DISCNUMBER", "1/2"}, {"DATE", "2024-05"},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        const auto* values = Property(carried, key);
        // Stops the test before a missing key is dereferenced below.
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(*values, std::vector<std::string>{value});
    }
    for (const char* gone : {"GENRE", "DESCRIPTION", "TRACKTOTAL"}) EXPECT_EQ(Property(carried, gone), nullptr) << gone;
    EXPECT_EQ(carried.fields.title, "New");
    // An emptied genre becomes unset, not an empty text.
    EXPECT_EQ(carried.fields.genre, std::nullopt);
    // The source had no year; this one is taken from the page's date "2024-05".
    EXPECT_EQ(carried.fields.year, 2024);
    EXPECT_EQ(carried.fields.track, 3);
    // The front cover removed, the other picture kept.
    ASSERT_EQ(carried.pictures.size(), 1u);
    EXPECT_EQ(carried.pictures[0].type, 4);
}

TEST(PageFileTag, TakesTheEditorsFieldsOrNamesTheOneRefused) {
    // The nested braces become a JSON object, because each inner pair starts with a string. A row
    // thus sends only the keys it names, as a partial save would.
    const struct {
        nlohmann::json sent;
        const char* refusedField;  // empty: taken
    } cases[] = {
        {{{"title", " Song "}, {"genre", "Free Genre"}}, ""},
        {{{"track", "2"}, {"trackTotal", "4"}, {"disc", "1"}, {"discTotal", "2"}}, ""},
        {{{"date", "2024"}}, ""},
        {{{"date", "2024-05-17"}}, ""},
        {{{"date", ""}, {"track", ""}}, ""},
        {{{"date", "2024-13"}}, "date"},
        {{{"date", "2024-05-32"}}, "date"},
        {{{"date", "May 2024"}}, "date"},
        {{{"track", "0"}}, "track"},
        {{{"track", "two"}}, "track"},
        {{{"track", "10000"}}, "track"},
        {{{"trackTotal", "4"}}, "track"},  // a total needs its number
        {{{"discTotal", "-1"}}, "discTotal"},
        {{{"title", 5}}, "title"},
        {{{"comment", std::string(5000, 'x')}}, "comment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.dump());
        PageTag tag;
        // No row sends an artist, so this shows that a key left out keeps its value, whether the
        // save is taken or refused.
        tag.artist = "kept";
        std::string field, error;
        const bool taken = cli::TakePageTagJson(c.sent, tag, field, error);
        EXPECT_EQ(taken, std::string(c.refusedField).empty()) << error;
        EXPECT_EQ(field, c.refusedField);
        EXPECT_EQ(tag.artist, "kept");
        if (taken && c.sent.contains("title")) {
            // Sent as " Song ": the spaces around a text are trimmed.
            EXPECT_EQ(tag.title, "Song");
        }
        if (!taken) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(tag.title, "") << "nothing of a refused save is taken";
        }
    }
}

TEST(PageFileTag, TakesWhatTheUserLeftInTheModulesEditor) {
    const struct {
        const char* name;
        const char* value;
        // Says which field to look at afterwards, which need not be the one the name suggests: the
        // track rows also check what happens to the total.
        std::string PageTag::*member;
        const char* expected;
    } cases[] = {
        {"title", "Song", &PageTag::title, "Song"},
        {"title", "", &PageTag::title, ""},
        {"genre", "Jazz", &PageTag::genre, "Jazz"},
        {"comment", "Hi", &PageTag::comment, "Hi"},
        {"year", "1999", &PageTag::date, "1999"},
        {"year", "2024", &PageTag::date, "2024-05-17"},  // the same year keeps the whole date
        {"year", "0", &PageTag::date, ""},
        {"track", "12", &PageTag::track, "12"},
        {"track", "0", &PageTag::trackTotal, ""},  // no number, no total
        {"track", "2", &PageTag::trackTotal, "4"},
        {"addtag", "1", &PageTag::title, "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // Every row starts from this same tag. Against the date 2024-05-17, the year 2024 changes
        // nothing, 1999 replaces the date by the bare year, and 0 empties it. A name that is no
        // tag field, such as "addtag", leaves the title at "before".
        PageTag tag;
        tag.title = std::string("before");
        tag.date = std::string("2024-05-17");
        tag.track = std::string("2");
        tag.trackTotal = std::string("4");
        cli::TakeEditorField(c.name, c.value, tag);
        EXPECT_EQ(tag.*c.member, c.expected);
    }
}

TEST(PageFileTag, TakesAJpegOrPngPictureAsTheFrontCover) {
    PageTag tag;
    std::string error;
    const std::string keyBefore = cli::PageTagKey(tag);
    EXPECT_FALSE(cli::TakeFrontCover("not a picture", tag, error));
    EXPECT_EQ(error, "a cover is a JPEG or PNG picture");
    // 16u << 20 is 16777216 bytes, or 16 MiB; this is one byte more.
    EXPECT_FALSE(cli::TakeFrontCover(std::string((16u << 20) + 1, '\0'), tag, error));
    EXPECT_FALSE(tag.frontCover);
    // Only bytes are passed in, so the MIME type expected below has to be worked out from them,
    // and the type 3 is set by the call.
    ASSERT_TRUE(cli::TakeFrontCover(PngHeader(64, 32), tag, error));
    EXPECT_EQ(tag.frontCover->type, 3);
    EXPECT_EQ(tag.frontCover->mimeType, "image/png");
    EXPECT_EQ(cli::PageTagJson(tag)["cover"]["width"], 64);
    EXPECT_TRUE(cli::PageTagJson(tag)["cover"].contains("key"));
    // What the page shows comes back with a conversion by its key: another cover is another key.
    const std::string keyWithCover = cli::PageTagKey(tag);
    EXPECT_NE(keyWithCover, keyBefore);
    std::string other = PngHeader(64, 32);
    // Same length and same dimensions, one byte different: the key has to depend on the picture's
    // content, not only on its facts.
    other.back() = '\x01';
    ASSERT_TRUE(cli::TakeFrontCover(other, tag, error));
    EXPECT_NE(cli::PageTagKey(tag), keyWithCover);
}

}  // namespace
