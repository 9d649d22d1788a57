// The platform layer behaves the same on every system: strict conversions that never
// replace a character, comparisons that fold ASCII letters only, fresh random GUIDs.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "base/platform/platform.h"

namespace {

using platform::kCodePageAnsi;
using platform::kCodePageUtf8;

// A row holds exact counterparts, so one table serves both directions: the bytes must give the
// units, and the units the same bytes back. ASSERT ends the test at the first failed call, since
// its result would mean nothing.
TEST(PlatformCodePages, ValidTextConvertsBothWaysInBothCodePages) {
    struct Case {
        uint32_t codePage;
        std::string bytes;
        std::u16string units;
    };
    const Case cases[] = {
        {kCodePageUtf8, "", u""},
        {kCodePageUtf8, "abc", u"abc"},
        {kCodePageUtf8, "\xC3\xA9", u"\u00E9"},
        {kCodePageUtf8, "\xE2\x82\xAC", u"\u20AC"},
        {kCodePageUtf8, "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},  // a surrogate pair
        {kCodePageUtf8, std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {kCodePageAnsi, "caf\xE9", u"caf\u00E9"},
        {kCodePageAnsi, "\x80\x9F", u"\u20AC\u0178"},  // Windows-1252, not Latin-1
    };
    for (const Case& c : cases) {
        // Old text in the result shows that a conversion replaces it: in the empty row u"old" has
        // to become u"".
        std::u16string wide = u"old";
        // The length travels beside the pointer, so the zero inside "a\0b" is converted as one of
        // three characters and does not end the text.
        ASSERT_TRUE(platform::MultiByteToWide(c.codePage, c.bytes.data(), c.bytes.size(), wide)) << c.bytes;
        EXPECT_EQ(wide, c.units) << c.bytes;
        std::string narrow = "old";
        ASSERT_TRUE(platform::WideToMultiByte(c.codePage, c.units.data(), c.units.size(), narrow)) << c.bytes;
        EXPECT_EQ(narrow, c.bytes);
    }
}

TEST(PlatformCodePages, InvalidInputFailsAndLeavesTheResultAlone) {
    const std::string badUtf8[] = {
        "\xC3",              // cut short
        "\x80",              // continuation without a lead
        "\xC0\x80",          // overlong
        "\xED\xA0\x80",      // an encoded surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "ok\xFF",
    };
    for (const std::string& bytes : badUtf8) {
        std::u16string wide = u"old";
        EXPECT_FALSE(platform::MultiByteToWide(kCodePageUtf8, bytes.data(), bytes.size(), wide)) << bytes;
        EXPECT_EQ(wide, u"old");
    }
    const std::u16string badWide[] = {
        std::u16string(1, char16_t(0xD800)),      // lone high surrogate
        std::u16string(u"a") + char16_t(0xDC00),  // lone low surrogate
    };
    for (const std::u16string& units : badWide) {
        std::string narrow = "old";
        EXPECT_FALSE(platform::WideToMultiByte(kCodePageUtf8, units.data(), units.size(), narrow));
        EXPECT_EQ(narrow, "old");
    }
    // The ANSI page has no such character: no '?' stands in for it.
    const std::u16string unmappable = u"\u4E00";
    std::string narrow = "old";
    EXPECT_FALSE(platform::WideToMultiByte(kCodePageAnsi, unmappable.data(), unmappable.size(), narrow));
    EXPECT_EQ(narrow, "old");
}

TEST(PlatformCompare, CaseIsIgnoredForAsciiLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"Settings", "settings", 0},
        {"ID3V1.XML", "id3v1.xml", 0},
        {"abc", "abd", -1},
        {"b", "A", 1},
        {"ab", "abc", -1},
        {"", "", 0},
        {"[", "a", -1},  // '[' lies between 'Z' and 'a': folding to lower case decides
    };
    auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(platform::CompareNoCase8(c.a, c.b)), c.sign) << c.a << " / " << c.b;
        std::u16string a, b;
        for (const char* p = c.a; *p; ++p) a.push_back(static_cast<unsigned char>(*p));
        for (const char* p = c.b; *p; ++p) b.push_back(static_cast<unsigned char>(*p));
        EXPECT_EQ(sign(platform::CompareNoCase16(a.c_str(), b.c_str())), c.sign) << c.a << " / " << c.b;
    }
}

TEST(PlatformGuid, EachGuidIsFreshAndARandomUuid) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        // Cleared on each pass, so a call that wrote nothing would leave byte 7 at 0 and fail the
        // version check.
        uint8_t bytes[16] = {};
        ASSERT_TRUE(platform::GenerateGuid(bytes));
        // The version sits in the top four bits of the third GUID field, a 16-bit number. Stored
        // low byte first, as in memory on Windows, that field ends in byte 7, not byte 6.
        EXPECT_EQ(bytes[7] >> 4, 4) << "version 4";
        EXPECT_EQ(bytes[8] >> 6, 2) << "variant 1";
        // The explicit size keeps zero bytes within the GUID. A set drops duplicates, so it
        // reaches 50 only if no two GUIDs were equal.
        seen.insert(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(PlatformModuleHandle, CodeLinkedIntoAProgramFindsTheProgramsHandle) {
    EXPECT_NE(platform::ModuleHandle(), nullptr);
}

}  // namespace
