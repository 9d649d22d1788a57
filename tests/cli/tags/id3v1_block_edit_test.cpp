/*
 * Checks the 128-byte ID3v1 block in both directions: texts written into its fixed-width fields,
 * and fields read back out as UTF-8. BlockWith sets up the raw bytes at their offsets, so the
 * tests do not depend on the writer to prepare what the reader gets. FitsID3v1Field is the
 * stricter question of whether a value survives the block unchanged for any reader.
 */
#include "cli/tags/id3v1_block_edit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cli {
namespace {

ID3v1Block BlockWith(std::initializer_list<std::pair<size_t, std::string>> bytes) {
    ID3v1Block block = EmptyID3v1Block();
    // Nothing checks the range here: offset plus length must stay within the block. Zero bytes
    // count only in strings built with an explicit length.
    for (const auto& [offset, text] : bytes) std::memcpy(block.data() + offset, text.data(), text.size());
    return block;
}

TEST(ID3v1BlockEdit, TextsAreWrittenInLatin1CutAtTheirField) {
    TagFields texts;
    texts.title = "Über – Straße";
    texts.artist = std::string(31, 'a');
    texts.comment = std::string(29, 'c');
    // Beside a track the comment has 28 bytes; the track stays.
    const ID3v1Block block = WithLatin1Texts(BlockWith({{125, std::string("\0\x05", 2)}}), texts);
    // The literal is split because "b" and "e" are hex digits and would otherwise be read as part
    // of the escape before them.
    EXPECT_EQ(std::string(block.data() + 3, 14), std::string("\xDC"
                                                             "ber - Stra\xDF"
                                                             "e\0",
                                                             14));
    EXPECT_EQ(std::string(block.data() + 33, 30), std::string(30, 'a'));
    EXPECT_EQ(std::string(block.data() + 97, 30), std::string(28, 'c') + std::string("\0\x05", 2));
}

TEST(ID3v1BlockEdit, FieldsAreReadAsUtf8WhereTheyAreElseAsLatin1) {
    // The title is valid UTF-8 and is taken as such. The lone F6 in the artist is not, so that
    // field is read as Latin-1, and its trailing spaces are dropped. A zero at 125 before a
    // non-zero byte marks 126 as the track.
    const ID3v1Block block = BlockWith({{3, "Bj\xC3\xB6rk"},
                                        {33, "Bj\xF6rk  "},
                                        {93, "2024"},
                                        {97, "note"},
                                        {125, std::string("\0\x03", 2)},
                                        {127, "\x08"}});
    const TagFields fields = FieldsOfID3v1Block(block);
    EXPECT_EQ(fields.title, "Björk");
    EXPECT_EQ(fields.artist, "Björk");
    EXPECT_EQ(fields.album, std::nullopt);
    EXPECT_EQ(fields.comment, "note");
    EXPECT_EQ(fields.year, 2024);
    EXPECT_EQ(fields.track, 3);
    EXPECT_EQ(fields.genre, "Jazz");
    EXPECT_FALSE(FieldsOfID3v1Block(EmptyID3v1Block()).Any());
}

TEST(ID3v1BlockEdit, AFieldFitsWhenEveryCharacterIsASCIIWithinItsWidth) {
    EXPECT_TRUE(FitsID3v1Field("Bjork", 30));
    // "Björk" is six bytes in UTF-8, well within 30; the ö alone rules it out.
    EXPECT_FALSE(FitsID3v1Field("Björk", 30));
    EXPECT_TRUE(FitsID3v1Field(std::string(30, 'x'), 30));
    EXPECT_FALSE(FitsID3v1Field(std::string(29, 'x'), 28));
    EXPECT_FALSE(FitsID3v1Field("Über – Straße", 30));
}

}  // namespace
}  // namespace cli
