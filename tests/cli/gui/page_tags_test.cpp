#include "cli/gui/page_tags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using cli::TagFields;

TEST(PageTags, GiveThePageOnlyTheFieldsATagHas) {
    EXPECT_EQ(cli::TagJson(TagFields{}).dump(), "{}");
    TagFields tag;
    tag.title = "Song";
    tag.genre = "Rock";
    tag.year = 1999;
    EXPECT_EQ(cli::TagJson(tag).dump(), R"({"genre":"Rock","title":"Song","year":1999})");
    tag = TagFields{};
    tag.artist = "";
    tag.track = 7;
    EXPECT_EQ(cli::TagJson(tag).dump(), R"({"artist":"","track":7})");
}

TEST(PageTags, WriteEveryTextAndTheTrackEmptyWhereATagHasNone) {
    TagFields tag;
    tag.album = "Album";
    tag.year = 2001;
    const TagFields written = cli::OnlyTheseFields(tag);
    EXPECT_EQ(written.title, "");
    EXPECT_EQ(written.artist, "");
    EXPECT_EQ(written.album, "Album");
    EXPECT_EQ(written.comment, "");
    EXPECT_EQ(written.track, 0);
    // The year and the genre have no empty value the editor takes: they stay unset.
    EXPECT_EQ(written.year, 2001);
    EXPECT_EQ(cli::OnlyTheseFields(TagFields{}).year, std::nullopt);
    EXPECT_EQ(cli::OnlyTheseFields(TagFields{}).genre, std::nullopt);
}

TEST(PageTags, TakeWhatTheUserLeftInTheEditor) {
    const struct {
        const char* name;
        const char* value;
        std::optional<std::string> tagText;   // the field of `tag` the name names
        std::optional<std::string> editText;  // and of `edits`
        std::optional<int32_t> number;        // year or track, in both
    } cases[] = {
        {"title", "Song", "Song", "Song", std::nullopt},
        {"title", "", std::nullopt, "", std::nullopt},  // emptied: none written, and removed from ID3v2
        {"artist", "Band", "Band", "Band", std::nullopt},
        {"album", "Album", "Album", "Album", std::nullopt},
        {"comment", "Hi", "Hi", "Hi", std::nullopt},
        {"genre", "Jazz", "Jazz", "Jazz", std::nullopt},
        {"year", "1999", std::nullopt, std::nullopt, 1999},
        {"year", "0", std::nullopt, std::nullopt, std::nullopt},
        {"track", "12", std::nullopt, std::nullopt, 12},
        {"track", "x", std::nullopt, std::nullopt, std::nullopt},
        {"track", "-3", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        TagFields tag, edits;
        tag.title = tag.artist = tag.album = tag.comment = tag.genre = "before";
        tag.year = tag.track = 5;
        edits.year = edits.track = 5;
        cli::TakeEditorField(c.name, c.value, tag, edits);
        const std::string name = c.name;
        const auto text = [&](const TagFields& fields) {
            return name == "title"     ? fields.title
                   : name == "artist"  ? fields.artist
                   : name == "album"   ? fields.album
                   : name == "comment" ? fields.comment
                                       : fields.genre;
        };
        if (name == "year" || name == "track") {
            EXPECT_EQ(name == "year" ? tag.year : tag.track, c.number);
            EXPECT_EQ(name == "year" ? edits.year : edits.track, c.number);
            EXPECT_EQ(tag.title, "before");
        } else {
            EXPECT_EQ(text(tag), c.tagText);
            EXPECT_EQ(text(edits), c.editText);
            EXPECT_EQ(tag.year, 5);
        }
    }
}

TEST(PageTags, LeaveTheTagAsItIsForAFieldTheyDoNotKnow) {
    TagFields tag, edits;
    tag.title = "Song";
    cli::TakeEditorField("addtag", "1", tag, edits);
    EXPECT_EQ(tag.title, "Song");
    EXPECT_FALSE(edits.Any());
}

}  // namespace
