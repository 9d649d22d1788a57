/*
 * Runs one table of byte strings through the replacing conversion, the failing conversion and
 * SequenceLength, so that all three are held to the same idea of a well-formed UTF-8 sequence.
 * Both conversions start from a string that already holds text, which shows that they append. A
 * second test moves the offset of SequenceLength through one mixed text.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

struct Case {
    const char* name;
    // Built from a plain literal, so it ends at the first zero byte; a row cannot hold U+0000 this
    // way.
    std::string bytes;
    bool strictTakesIt;
    std::u16string replaced;  // what the replacing mode gives; the strict one gives the same when it takes the text
    // 0 when no well-formed sequence starts the text. C3 A9 A9 gives 2 although the strict mode
    // refuses the whole.
    size_t firstSequenceLength;
};

// A string, so that rows can join it with +. It must stand before kCases, since both are
// initialised at run time in the order written.
const std::u16string R(1, kReplacement);

const Case kCases[] = {
    {"ascii", "A", true, u"A", 1},
    {"two bytes", "\xC3\xA9", true, u"\u00E9", 2},
    {"three bytes", "\xE2\x82\xAC", true, u"\u20AC", 3},
    {"four bytes become a surrogate pair", "\xF0\x9F\x8E\xB5", true, u"\U0001F3B5", 4},
    {"the last code point", "\xF4\x8F\xBF\xBF", true, u"\U0010FFFF", 4},
    {"the first of three bytes", "\xE0\xA0\x80", true, u"\u0800", 3},
    {"the first of four bytes", "\xF0\x90\x80\x80", true, u"\U00010000", 4},
    {"just below the surrogates", "\xED\x9F\xBF", true, u"\uD7FF", 3},
    {"just above the surrogates", "\xEE\x80\x80", true, u"\uE000", 3},
    // A lead byte no sequence starts with is replaced alone; the continuation bytes after it each stand alone.
    {"overlong two-byte lead C0", "\xC0\x80", false, R + R, 0},
    {"overlong two-byte lead C1", "\xC1\xBF", false, R + R, 0},
    {"lead F5 lies above U+10FFFF", "\xF5\x80\x80\x80", false, R + R + R + R, 0},
    {"byte FF", "\xFF", false, R, 0},
    {"stray continuation", "\x80", false, R, 0},
    {"two stray continuations", "\x80\xBF", false, R + R, 0},
    // A complete sequence that names no character becomes one replacement, whatever its length.
    {"overlong three bytes", "\xE0\x80\x80", false, R, 0},
    {"overlong three bytes, the highest", "\xE0\x9F\xBF", false, R, 0},
    {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, R, 0},
    {"first surrogate", "\xED\xA0\x80", false, R, 0},
    {"last surrogate", "\xED\xBF\xBF", false, R, 0},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false, R, 0},
    // Cut short: the lead and the continuation bytes that came are one replacement; what follows stands.
    {"two-byte lead at the end", "\xC3", false, R, 0},
    {"three bytes cut at the end", "\xE2\x82", false, R, 0},
    {"four bytes cut at the end", "\xF0\x9F\x8E", false, R, 0},
    {"cut by an ascii byte",
     "\xE2\x82"
     "A",
     false, R + u"A", 0},
    {"cut by another lead", "\xE2\xC3\xA9", false, R + u"\u00E9", 0},
    {"a continuation beyond the sequence", "\xC3\xA9\xA9", false, u"\u00E9" + R, 2},
    {"malformed between characters",
     "a\xED\xA0\x80"
     "b",
     false, u"a" + R + u"b", 1},
    {"empty", "", true, u"", 0},
};

TEST(Utf8, EachModeTakesOrReplacesEachKindOfSequenceByOneRule) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::u16string replaced = u"x";
        // Replacing succeeds on malformed rows too; E2 C3 A9 gives x, U+FFFD and U+00E9, because
        // the cut sequence does not swallow the next lead.
        EXPECT_TRUE(utf8::AppendUtf16(c.bytes.data(), c.bytes.size(), replaced, utf8::Malformed::kReplace));
        EXPECT_EQ(replaced, u"x" + c.replaced) << "appended after what was there";

        std::u16string strict = u"x";
        EXPECT_EQ(utf8::AppendUtf16(c.bytes.data(), c.bytes.size(), strict, utf8::Malformed::kFail), c.strictTakesIt);
        // In the row a, ED A0 80, b the failure comes after a good character, which must not stay
        // behind.
        EXPECT_EQ(strict, c.strictTakesIt ? u"x" + c.replaced : u"x")
            << "a failed conversion leaves the text as it was";

        EXPECT_EQ(utf8::SequenceLength(c.bytes.data(), c.bytes.size(), 0), c.firstSequenceLength);
    }
}

TEST(Utf8, SequenceLengthLooksOnlyAtTheSequenceStartingAtItsOffset) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\x80";
    // One entry per byte: offsets 0, 1 and 3 start sequences, the others fall on continuation
    // bytes.
    const size_t expected[] = {1, 2, 0, 3, 0, 0, 0};
    for (size_t at = 0; at < text.size(); ++at) {
        SCOPED_TRACE(at);
        EXPECT_EQ(utf8::SequenceLength(text.data(), text.size(), at), expected[at]);
    }
    EXPECT_EQ(utf8::SequenceLength(text.data(), text.size(), text.size()), 0u) << "past the end";
    // A9 is in memory, but lies beyond a count of 2.
    EXPECT_EQ(utf8::SequenceLength(text.data(), 2, 1), 0u) << "the count cuts the sequence short";
}

}  // namespace
