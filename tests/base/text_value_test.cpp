#include "base/text_value.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Wide(TextValue& value) { return value.IsWide() ? std::u16string(value.GetText16()) : u"<8-bit>"; }
std::string Narrow(TextValue& value) { return value.IsWide() ? "<wide>" : std::string(value.GetText8()); }

TEST(TextValueTaking, DefaultIsEmptyAndWideAndStaysSoWhenAskedFor8Bits) {
    TextValue value;
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(value.IsWide());
    EXPECT_STREQ(value.GetText8(), "");
    EXPECT_TRUE(value.IsWide()) << "empty values are not converted";
    EXPECT_EQ(value.GetBuffer(), nullptr);
}

TEST(TextValueTaking, FixedFieldsStopAtTheirSizeOrTheirFirstZero) {
    const char full[30] = {'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a',
                           'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'b'};
    const char shorter[30] = "abc";
    struct Case {
        const char* text;
        int32_t count;
        bool terminated;
        uint32_t length;
    } cases[] = {
        {full, 30, true, 30},  // no 0 inside: exactly the field, nothing read beyond
        {shorter, 30, true, 3},  {shorter, 2, true, 2},
        {shorter, -1, true, 3},  {shorter, 5, false, 5},  // not terminated: exactly count units, zeros included
        {shorter, -1, false, 0}, {nullptr, 5, true, 0},
    };
    for (const Case& c : cases) {
        TextValue value(c.text, c.count, c.terminated);
        EXPECT_EQ(value.GetLength(), c.length) << c.count << " " << c.terminated;
        EXPECT_FALSE(value.IsWide());
    }
    TextValue kept("keep");
    kept.Assign8("other", -1, false);
    EXPECT_EQ(Narrow(kept), "keep") << "an assignment that takes nothing leaves the value";
}

TEST(TextValueTaking, AssignCopiesTheOtherWidthAndIgnoresItsOwnBuffer) {
    TextValue value("narrow");
    value.Assign(TextView(u"wide text"), 4);
    EXPECT_EQ(Wide(value), u"wide");
    value.Assign(value);
    EXPECT_EQ(Wide(value), u"wide");
    value.Assign16(static_cast<const char16_t*>(value.GetBuffer()), 1);
    EXPECT_EQ(value.GetLength(), 4u) << "its own buffer: nothing happens";
    TextValue copy(value);
    EXPECT_NE(copy.GetBuffer(), value.GetBuffer());
    EXPECT_EQ(Wide(copy), u"wide");
}

TEST(TextValueConversion, UsesStrictUtf8AndWindows1252) {
    TextValue cafe("Caf\xC3\xA9");
    ASSERT_TRUE(cafe.ToWide(65001));
    EXPECT_EQ(Wide(cafe), u"Café");
    EXPECT_EQ(cafe.GetLength(), 4u);

    TextValue latin("\xE9");
    EXPECT_FALSE(latin.ToWide(65001)) << "a lone 0xE9 is not UTF-8";
    EXPECT_FALSE(latin.IsWide());
    EXPECT_EQ(Narrow(latin), "\xE9");
    ASSERT_TRUE(latin.ToWide(0));
    EXPECT_EQ(Wide(latin), u"é");

    TextValue e(u"é");
    ASSERT_TRUE(e.ToMultiByte(65001));
    EXPECT_EQ(Narrow(e), "\xC3\xA9");
    EXPECT_EQ(e.GetLength(), 2u);

    TextValue euro("\x80 and \x9F");  // bytes 0x80..0x9F are not Latin-1 in Windows-1252
    EXPECT_EQ(std::u16string(euro.GetText16()), u"€ and Ÿ");
    ASSERT_TRUE(euro.ToMultiByte(0));
    EXPECT_EQ(Narrow(euro), "\x80 and \x9F");

    TextValue cjk(u"日本");
    EXPECT_FALSE(cjk.ToMultiByte(0)) << "not in the system code page";
    EXPECT_TRUE(cjk.IsWide());
    EXPECT_STREQ(cjk.GetText8(), "") << "an 8-bit request that cannot be met gives an empty text";
    ASSERT_TRUE(cjk.ToMultiByte(65001));
    EXPECT_EQ(Narrow(cjk), "\xE6\x97\xA5\xE6\x9C\xAC");

    TextValue control("\x81\x9D");  // no characters: they stand for the C1 controls, as on the system
    EXPECT_EQ(std::u16string(control.GetText16()), u"\u0081\u009D");
    ASSERT_TRUE(control.ToMultiByte(0));
    EXPECT_EQ(Narrow(control), "\x81\x9D");
}

TEST(TextValueConversion, ReadingTheOtherWidthConvertsInPlace) {
    TextValue value("Caf\xE9");
    EXPECT_EQ(value.GetChar16(3), u'é');
    EXPECT_TRUE(value.IsWide());
    EXPECT_EQ(value.GetChar8(3), '\xE9');
    EXPECT_FALSE(value.IsWide());
    EXPECT_EQ(value.GetChar8(4), 0) << "past the end";
    TextView view("abc");
    EXPECT_EQ(view.GetChar16(0), 0) << "a view never converts";
    EXPECT_STREQ(reinterpret_cast<const char*>(view.GetText16()), "");
}

TEST(TextCompare, OrdersByWidthRulesAndCase) {
    struct Case {
        TextView a, b;
        bool ignoreCase;
        int sign;
    } cases[] = {
        {TextView("rock"), TextView(u"Rock"), true, 0},
        {TextView("rock"), TextView(u"Rock"), false, 1},
        {TextView(""), TextView("x"), false, -1},
        {TextView(""), TextView(u""), false, 0},
        {TextView("x"), TextView(static_cast<const char*>(nullptr)), false, 1},
        {TextView("ab"), TextView("abc"), false, -1},
        {TextView("\xE9"), TextView("e"), false, 1},  // unsigned bytes
        {TextView(u"ab"), TextView(u"abc"), false, -1},
        {TextView("Caf\xE9"), TextView(u"Café"), false, 0},  // the 8-bit side widened as Windows-1252
        {TextView("BLUES"), TextView("blues"), true, 0},
        {TextView("abcdef", 3), TextView("abc"), false, 0},  // a view ends at its length
    };
    for (const Case& c : cases) {
        const int result = c.a.Compare(c.b, c.ignoreCase);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << &c - cases;
    }
}

TEST(TextScan, ReadsTheFirstNumberAndWritesOnlyOnSuccess) {
    struct Case {
        TextView text;
        uint32_t start;
        bool scan;
        bool found;
        int32_t value;
    } cases[] = {
        {TextView(" 130kbps"), 0, true, true, 130},
        {TextView("abc 42"), 0, true, true, 42},
        {TextView("abc 42"), 0, false, false, 0},
        {TextView("4294967297"), 0, true, true, 1},  // low 32 bits of 2^32 + 1
        {TextView("-7x"), 0, false, true, -7},
        {TextView("letters"), 0, true, false, 0},
        {TextView("12 34"), 2, false, true, 34},
        {TextView("12"), 2, true, false, 0},
        {TextView(u"kHz 48"), 0, true, true, 48},
        {TextView(u"日本 3"), 1, true, true, 3},
        {TextView("19a9", 4), 0, true, true, 19},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(c.text.ScanInt32(value, c.start, c.scan), c.found) << &c - cases;
        EXPECT_EQ(value, c.value) << &c - cases;
    }
}

TEST(TextScan, ReadsFloatsWithADecimalComma) {
    struct Case {
        TextView text;
        bool found;
        double value;
    } cases[] = {
        {TextView("44,100 kHz"), true, 44.1}, {TextView("48.000 kHz"), true, 48.0},
        {TextView(u"22,05"), true, 22.05},    {TextView("1,5,5"), true, 1.5},  // only the first comma changes
        {TextView("kHz"), false, 0.0},
    };
    for (const Case& c : cases) {
        double value = 0.0;
        EXPECT_EQ(c.text.ScanFloat(value, 0, true), c.found) << &c - cases;
        EXPECT_DOUBLE_EQ(value, c.value) << &c - cases;
    }
}

TEST(TextNumber, WritesDecimalsUpToTheLimitWithoutTrailingZeros) {
    struct Case {
        double number;
        uint32_t limit;
        const char* text;
    } cases[] = {
        {0.5, 6, "0.5"},
        {44.1, 6, "44.1"},
        {2.0000001, 6, "2"},
        {123.25, 6, "123.25"},
        {-3.0, 6, "-3"},
        {2.7, 0, "2"},
        {-2.7, 0, "-2"},
        {0.1, 6, "0.1"},
        {1e20, 0, "100000000000000000000"},  // beyond 64 bits: no decimals, and its zeros stay
        {1e20, 2, "100000000000000000000"},
    };
    for (const Case& c : cases) {
        TextValue narrow("x");
        narrow.AssignNumber(c.number, c.limit);
        EXPECT_EQ(Narrow(narrow), c.text) << c.number;
        TextValue wide;
        wide.AssignNumber(c.number, c.limit);
        ASSERT_TRUE(wide.IsWide());
        EXPECT_EQ(TextValue(wide).ToMultiByte(0), true);
    }
    TextValue infinite;
    infinite.AssignNumber(1.0 / 0.0, 6);
    EXPECT_EQ(Wide(infinite), u"inf");
}

TEST(TextTrim, RemovesTheChosenClassAtBothEnds) {
    struct Case {
        const char* text;
        int32_t mode;
        bool changed;
        const char* result;
    } cases[] = {
        {"  word \t", 0, true, "word"}, {"word", 0, false, "word"}, {"--a1--", 1, true, "a1"},
        {"1a1", 2, true, "a"},          {"   ", 0, true, ""},       {" x ", 3, false, " x "},
    };
    for (const Case& c : cases) {
        TextValue narrow(c.text);
        EXPECT_EQ(narrow.Trim(c.mode), c.changed) << c.text;
        EXPECT_EQ(Narrow(narrow), c.result);
        TextValue wide(c.text);
        ASSERT_TRUE(wide.ToWide(0));
        EXPECT_EQ(wide.Trim(c.mode), c.changed) << c.text;
        EXPECT_EQ(wide.GetLength(), std::char_traits<char>::length(c.result));
    }
}

TEST(TextFormat, GivesTheWidthOfTheCallAndCutsLongOutput) {
    TextValue value("was 8-bit");
    value.Format16(u"%.03f kHz", 44.1);
    EXPECT_EQ(Wide(value), u"44.100 kHz");
    value.Format8("%d-%s", 5, "x");
    EXPECT_EQ(Narrow(value), "5-x");
    value.Format8("%s", "");
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(value.GetBuffer(), nullptr);
    const std::string longText(5000, 'z');
    value.Format8("%s", longText.c_str());
    EXPECT_EQ(value.GetLength(), 4095u);
    value.Format16(u"%s", longText.c_str());
    EXPECT_EQ(value.GetLength(), 4095u);
    value.Format16(u"%s €", "\xE2\x82\xAC");
    EXPECT_EQ(Wide(value), u"€ €");
}

}  // namespace
