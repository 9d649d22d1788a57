/*
 * Checks how a genre given as text becomes the text to write and, where the list has it, the ID3v1
 * index byte. ChooseGenre gives no choice at all for a refused number, which differs from a choice
 * without a byte.
 */
#include "cli/tags/genre_choice.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

// Names match without regard to case. A number must be the whole text: "8" is Jazz, but "8 " and
// "(17)" are kept as free text with no index.
TEST(GenreChoice, ANameOfTheListTakesItsSpellingANumberIsItsIndexOtherTextStaysAsGiven) {
    const struct {
        std::string given;
        std::string text;
        std::optional<uint8_t> id3v1Byte;
    } cases[] = {
        {"jazz", "Jazz", 8},
        {"Jazz", "Jazz", 8},
        {"8", "Jazz", 8},
        {"0", "Blues", 0},
        {"147", "SynthPop", 147},
        {"hip-hop", "Hip-Hop", 7},
        {"Ambient Drone", "Ambient Drone", std::nullopt},
        {"(17)", "(17)", std::nullopt},
        {"8 ", "8 ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const auto choice = ChooseGenre(c.given);
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->text, c.text);
        EXPECT_EQ(choice->id3v1Byte, c.id3v1Byte);
    }
}

TEST(GenreChoice, ANumberBeyondTheListIsRefused) {
    // 147 is the last index accepted. 256 would turn into 0, Blues, if it were narrowed to a byte
    // before the range check.
    for (const char* given : {"148", "255", "256", "1000"}) EXPECT_FALSE(ChooseGenre(given).has_value()) << given;
    EXPECT_FALSE(ID3v1GenreName(255).has_value());
    EXPECT_EQ(ID3v1GenreName(17), "Rock");
}

}  // namespace
}  // namespace cli
