#include "cli/gui/page_tags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using cli::TagFields;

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

}  // namespace
