#include "cli/tags/bounded_id3v2.h"

#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>

#include <functional>
#include <string>

#ifndef _WIN32
#include <zlib.h>
#endif

#include "tests/support/id3v2_builder.h"

namespace {

using namespace id3v2test;

// The frame texts TagLib reads from the tag, in order: "ID=text" ("/"-joined values).
std::vector<std::string> TagLibTexts(const std::string& tag) {
    TagLib::ByteVector bytes(tag.data(), unsigned(tag.size()));
    TagLib::ByteVectorStream stream(bytes);
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    std::vector<std::string> texts;
    if (!file.hasID3v2Tag()) return texts;
    for (const TagLib::ID3v2::Frame* frame : file.ID3v2Tag()->frameList())
        texts.push_back(std::string(frame->frameID().data(), 4) + "=" + frame->toString().to8Bit(true));
    return texts;
}

const std::string kTitle = "A title that stays as it is";

bool MayHold(const std::string& tag) {
    return cli::MayHoldFramesBeyondBounds(
        [&](size_t at, size_t count) { return at < tag.size() ? tag.substr(at, count) : std::string(); }, tag.size());
}

struct BoundCase {
    const char* name;
    std::function<Bytes()> tag;  // a TIT2 of kTitle, then the frame to cut
    std::string cutID;
    // What TagLib reads from the cut frame: it starts so and is at most this long (in UTF-8 bytes).
    std::string textStart;
    size_t longestText;
};

Bytes Utf16Le(const std::string& ascii) {
    Bytes bytes = {0xFF, 0xFE};
    for (const char c : ascii) bytes.insert(bytes.end(), {uint8_t(c), 0});
    return bytes;
}

#ifndef _WIN32
Bytes Deflated(const std::string& text) {
    uLongf size = compressBound(uLong(text.size()));
    Bytes out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
    out.resize(size);
    return out;
}
#endif

class BoundedID3v2 : public testing::TestWithParam<BoundCase> {};

// The crafted genre and its kin: TagLib gets the frame's start, cut at a whole character, and every other frame
// as it stands; the cut frame is kept as it stood.
TEST_P(BoundedID3v2, CutsTheFrameAndLeavesTheRest) {
    const BoundCase& c = GetParam();
    const std::string tag = Text(c.tag());
    EXPECT_TRUE(MayHold(tag));  // the look at the frame headers alone finds it too
    const auto bounded = cli::BoundedID3v2Tag(tag);
    ASSERT_TRUE(bounded);
    ASSERT_EQ(bounded->cutFrames.size(), 1u);
    EXPECT_EQ(bounded->cutFrames[0].id, c.cutID);
    // As the file holds it, unless the whole tag was unsynchronised.
    if (!(tag[5] & 0x80)) {
        EXPECT_NE(tag.find(bounded->cutFrames[0].bytes), std::string::npos);
    }
    constexpr size_t kRestBytes = 10 + 10 + 1 + 27 + 10 + 64;  // header, title frame, cut frame's header, padding
    EXPECT_LE(bounded->bytes.size(), kRestBytes + *cli::TextFrameByteBound(c.cutID));
    const auto texts = TagLibTexts(bounded->bytes);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "TIT2=" + kTitle);
    const std::string text = texts[1].substr(5);
    EXPECT_EQ(text.rfind(c.textStart, 0), 0u) << text.substr(0, 80);
    EXPECT_LE(text.size(), c.longestText);
    EXPECT_GE(text.size(), c.longestText / 3);
    // Whole characters: the text converts back without a replacement character.
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);
}

Bytes TagOf(int version, const std::string& id, const Bytes& content, uint8_t formatFlags = 0, uint8_t tagFlags = 0) {
    const Bytes body =
        Cat({Frame(version, version == 2 ? "TT2" : "TIT2", Latin1(kTitle)), Frame(version, id, content, formatFlags)});
    return Tag(version, tagFlags, tagFlags & 0x80 ? Unsynchronised(body) : body, 64);
}

const std::string kCrafted = Repeated("(1)", 333333);
const std::string kAccented = Repeated("\xC3\xA9t\xC3\xA9 ", 30000);  // "été ", 6 bytes a time

INSTANTIATE_TEST_SUITE_P(
    Tags, BoundedID3v2,
    testing::Values(
        BoundCase{"CraftedGenre23", [] { return TagOf(3, "TCON", Latin1(kCrafted)); }, "TCON", "1",
                  cli::kGenreFrameByteBound},
        BoundCase{"CraftedGenre24", [] { return TagOf(4, "TCON", Latin1(kCrafted)); }, "TCON", "1",
                  cli::kGenreFrameByteBound},
        BoundCase{"CraftedGenre22", [] { return TagOf(2, "TCO", Latin1(kCrafted)); }, "TCO", "1",
                  cli::kGenreFrameByteBound},
        BoundCase{"Utf8CommentCutAtACharacter",
                  [] {
                      return TagOf(4, "COMM", Cat({{3}, Ascii("eng"), {0}, Ascii(kAccented)}));
                  },
                  "COMM", "\xC3\xA9t\xC3\xA9 ", cli::kTextFrameByteBound},
        BoundCase{"Utf16TitleCutAtAUnit",
                  [] {
                      return TagOf(3, "TIT3", Cat({{1}, Utf16Le(Repeated("ab", 50000))}));
                  },
                  "TIT3", "abab", cli::kTextFrameByteBound / 2},
        BoundCase{
            "UserTextOfAnUnsynchronisedTag",
            [] {
                return TagOf(3, "TXXX", Cat({{0}, Ascii("NOTES"), {0}, Ascii(Repeated("\xFF\xE0 ", 40000))}), 0, 0x80);
            },
            "TXXX", "[NOTES] \xC3\xBF\xC3\xA0 ", cli::kTextFrameByteBound * 2},
        BoundCase{
            "PerFrameUnsynchronisationAndLength",
            [] {
                const Bytes content = Latin1(Repeated("x\xFF\xE0", 40000));
                return TagOf(4, "TPE1", Cat({BigEndian(uint32_t(content.size()), 4), Unsynchronised(content)}), 0x03);
            },
            "TPE1", "x\xC3\xBF\xC3\xA0", cli::kTextFrameByteBound * 2},
        // The file ends long before the size the header gives, and TagLib takes what it has.
        BoundCase{
            "CutShortWithAnExtendedHeaderFlag",
            [] {
                Bytes tag = TagOf(4, "TXXX", Cat({{0}, Ascii("NOTES"), {0}, Ascii(Repeated("n", 100000))}), 0, 0x40);
                for (size_t i = 6; i < 10; ++i) tag[i] = 0x7F;
                return tag;
            },
            "TXXX", "[NOTES] nnn", cli::kTextFrameByteBound + 8},
        BoundCase{"LinkFrame", [] { return TagOf(4, "WOAR", Ascii("https://example.org/" + Repeated("a", 100000))); },
                  "WOAR", "https://example.org/aaa", cli::kTextFrameByteBound}
#ifndef _WIN32
        ,
        // 1 MiB of genre in a few KiB: TagLib inflates compressed frames without a limit.
        BoundCase{
            "CompressedGenre",
            [] {
                const Bytes content = Latin1(kCrafted);
                return TagOf(4, "TCON", Cat({BigEndian(uint32_t(content.size()), 4), Deflated(Text(content))}), 0x09);
            },
            "TCON", "1", cli::kGenreFrameByteBound}
#endif
        ),
    [](const testing::TestParamInfo<BoundCase>& testCase) { return std::string(testCase.param.name); });

// Frames within their bounds and frames that are not text go to TagLib as the file has them.
TEST(BoundedID3v2Tag, LeavesRealTagsAsTheyStand) {
    const Bytes picture = Cat({{0}, Ascii("image/png"), {0, 3, 0}, Bytes(3 << 20, 0x89)});
    const Bytes lyrics = Cat({{0}, Ascii("eng"), {0}, Ascii(Repeated("la ", 400000))});
    const std::vector<Bytes> tags = {
        TagOf(4, "APIC", picture),
        TagOf(3, "USLT", lyrics),
        TagOf(4, "TXXX", Cat({{0}, Ascii("CUESHEET"), {0}, Ascii(std::string(cli::kTextFrameByteBound - 10, 'c'))})),
        TagOf(3, "TCON", Latin1(Repeated("(17)", cli::kGenreFrameByteBound / 4 - 1))),
        TagOf(4, "PRIV", Cat({Ascii("owner"), {0}, Bytes(200000, 7)})),
    };
    for (const Bytes& tag : tags) {
        EXPECT_FALSE(cli::BoundedID3v2Tag(Text(tag))) << Text(tag).substr(50, 4);
        EXPECT_FALSE(MayHold(Text(tag))) << Text(tag).substr(50, 4);
    }
}

}  // namespace
