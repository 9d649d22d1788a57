/*
 * Checks the conversion from UTF-8 to Latin-1 and back. ToLatin1 returns the bytes along with a
 * flag that says whether they still hold the text unaltered, so callers can tell a respelled text
 * from a faithful one.
 */
#include "cli/tags/latin1_text.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(Latin1Text, CharactersBeyondLatin1AreSpelledAsLameSpellsThem) {
    // One character may become several, as € becomes "EUR". One without a spelling becomes a
    // single "?" however many bytes it had: the four-byte emoji gives one. A combining mark
    // vanishes, yet still clears `exact`.
    const struct {
        const char* name;
        std::string utf8;
        std::string latin1;
        bool exact;
    } cases[] = {
        {"ascii", "Morning", "Morning", true},
        {"latin-1 letters", "Björk Straße",
         "Bj\xF6rk Stra\xDF"
         "e",
         true},
        {"dash and quotes", "Über \u2013 \u201Cq\u201D",
         "\xDC"
         "ber - \"q\"",
         false},
        {"letters of Latin Extended-A", "\u0141\u00F3d\u017A \u010Ce\u0161t\u00EDna",
         "L\xF3"
         "dz Cest\xEDna",
         false},
        {"euro and ligature", "5\u20AC \u0153uvre \uFB01n", "5EUR oeuvre fin", false},
        {"combining mark dropped", "e\u0301t\u00E9", "et\xE9", false},
        {"no spelling", "\xF0\x9F\x98\x80 \u4E2D", "? ?", false},
        {"not UTF-8",
         "a\xFF"
         "b",
         "a?b", false},
        {"empty", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Latin1Text text = ToLatin1(c.utf8);
        EXPECT_EQ(text.bytes, c.latin1);
        EXPECT_EQ(text.exact, c.exact);
    }
}

TEST(Latin1Text, Latin1ComesBackAsUtf8) {
    std::string every;
    // The counter is an int because an unsigned char would wrap before reaching 256. The range
    // takes in 0x80 to 0x9F, which must also come back unchanged.
    for (int byte = 1; byte < 256; ++byte) every += char(byte);
    const Latin1Text back = ToLatin1(Utf8FromLatin1(every));
    EXPECT_TRUE(back.exact);
    EXPECT_EQ(back.bytes, every);
}

}  // namespace
}  // namespace cli
