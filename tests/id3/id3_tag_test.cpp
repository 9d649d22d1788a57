/*
 * Exercises an ID3Tag against the 128-byte ID3v1 block at the end of a stream, against the host's
 * preference store and against the genre list. Read tests build a block with MakeBlock, place it
 * at the end of a memory stream with StreamEndingWith and compare the fields after ReadV1Tag.
 * Write tests go the other way and look at the bytes by offset. To spoil a single call, a
 * FaultyStream is wrapped around the memory stream and armed before the tag sees it; calls are
 * counted from 1. The remembered-record tests share one HostContext between records, since its
 * preferences are what carries values from one to the next.
 */
#include "id3/id3_tag.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "apphost/faulty_stream.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "id3/genre_list.h"
#include "tests/support/id3_test_support.h"

using apphost::FaultyStream;
using apphost::MemoryStream;

namespace {

// Uses local time, so the result can differ from the UTC year for some hours around New Year. The
// field tm_year counts from 1900: 124 stands for 2024.
int CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Wide and Narrow do not convert. A text held in the other width gives a marker text instead, so a
// comparison fails with a readable message when the content is right but the width is wrong.
std::u16string Wide(TextValue& text) { return text.IsWide() ? std::u16string(text.GetText16()) : u"<8-bit>"; }
std::string Narrow(TextValue& text) { return text.IsWide() ? "<wide>" : std::string(text.GetText8()); }

// Gives the bytes of one block written at version 1 to a fresh stream. The check is EXPECT and not
// ASSERT because GoogleTest's ASSERT macros return without a value and so cannot be used in a
// function that returns one; after a failed write the callers still compare whatever was written.
std::vector<uint8_t> Written(ID3Tag& tag) {
    auto stream = RefPtr<MemoryStream>::Adopt(new MemoryStream());
    EXPECT_TRUE(tag.WriteV1Tag(stream.get(), 1));
    return stream->Bytes();
}

// A pipe or a network stream may deliver a block over several reads.
TEST(ID3TagRead, GathersATagOverShortReads) {
    const std::vector<uint8_t> good = MakeBlock({.title = "Title", .year = "1999", .track = 3, .genre = 17});
    // Gathering 128 bytes takes at least 2 reads at 127 bytes each, 43 at 3 bytes and 128 at 1
    // byte. The first leaves a single byte for the end, and the second breaks off right after the
    // marker.
    for (const int32_t keptByteCount : {127, 3, 1}) {
        auto stream = RefPtr<FaultyStream>::Adopt(new FaultyStream(AsStream(StreamEndingWith(good))));
        stream->LimitEveryRead(keptByteCount);
        ID3Tag tag(nullptr);
        ASSERT_TRUE(tag.ReadV1Tag(stream.get())) << keptByteCount;
        EXPECT_EQ(Wide(tag.Title()), u"Title") << keptByteCount;
        EXPECT_EQ(tag.Year(), 1999);
        EXPECT_EQ(tag.Track(), 3);
        EXPECT_EQ(tag.Genre(), 17);
    }
}

// The comment starts at offset 97, so bytes 125 and 126 are its 29th and 30th. Only a 0 at 125
// followed by a value other than 0 at 126 makes a track number, and the comment then has 28 bytes
// at most. In the last case the comment ends at its first 0, well before the track.
TEST(ID3TagRead, TellsTheTwoLayoutsApartByBytes125And126) {
    struct Case {
        BlockFields fields;
        uint8_t track;
        std::string comment;
    } cases[] = {
        {{.comment = std::string(28, 'c'), .track = 7}, 7, std::string(28, 'c')},
        {{.comment = std::string(28, 'c'), .track = 0}, 0, std::string(28, 'c')},  // byte 126 of 0: ID3v1
        {{.comment = std::string(30, 'c')}, 0, std::string(30, 'c')},              // byte 125 not 0: a full comment
        {{.comment = "short", .track = 12}, 12, "short"},
    };
    for (const Case& c : cases) {
        ID3Tag tag(nullptr);
        ASSERT_TRUE(tag.ReadV1Tag(StreamEndingWith(MakeBlock(c.fields)).get()));
        EXPECT_EQ(tag.Track(), c.track) << c.comment;
        EXPECT_EQ(Narrow(tag.Comment()), c.comment);
    }
}

TEST(ID3TagRead, TakesTheFirstNumberOfTheYearField) {
    // The field is searched for a number: leading blanks and letters are passed over, a minus sign
    // counts, and the first character that is no digit ends it, so "19a9" gives 19. No number
    // gives 0. The text with a 0 inside needs its explicit length of 4 to keep the byte after the
    // 0, and its literal is split because "\05" would be a single octal escape.
    struct Case {
        std::string year;
        int32_t expected;
    } cases[] = {
        {"1999", 1999},
        {" 999", 999},
        {"19a9", 19},
        {"abcd", 0},
        {std::string("  07", 4), 7},
        {std::string("20\0"
                     "5",
                     4),
         20},
        {"", 0},
        {"-12", -12},
        {"x 42", 42},
    };
    for (const Case& c : cases) {
        ID3Tag tag(nullptr);
        ASSERT_TRUE(tag.ReadV1Tag(StreamEndingWith(MakeBlock({.year = c.year})).get()));
        EXPECT_EQ(tag.Year(), c.expected) << "'" << c.year << "'";
    }
}

// Title, artist and album are decoded when their bytes are valid UTF-8, and become wide even when
// they are plain ASCII. In the artist, E9 would have to start a three-byte sequence but nothing
// fitting follows it, so the bytes stay as they are. The comment holds valid UTF-8 and still stays
// 8-bit.
TEST(ID3TagRead, DecodesUtf8TextsAndKeepsOtherBytesAndTheCommentAs8Bit) {
    ID3Tag tag(nullptr);
    const BlockFields fields{.title = "Caf\xC3\xA9",
                             .artist = "Caf\xE9",
                             .album = std::string(30, 'a'),
                             .comment = "d\xC3\xA9j\xC3\xA0",
                             .genre = 200};
    auto stream = StreamEndingWith(MakeBlock(fields));
    ASSERT_TRUE(tag.ReadV1Tag(stream.get()));
    EXPECT_EQ(Wide(tag.Title()), u"Café");
    EXPECT_EQ(Narrow(tag.Artist()), "Caf\xE9") << "not UTF-8: kept as its bytes";
    EXPECT_EQ(Wide(tag.Album()), std::u16string(30, u'a')) << "a full field has no 0 and nothing beyond is read";
    EXPECT_EQ(Narrow(tag.Comment()), "d\xC3\xA9j\xC3\xA0") << "the comment is never decoded";
    EXPECT_EQ(tag.Genre(), 200);
    // The block is the last 128 bytes, so a reader that took exactly the block and nothing else
    // stands at the stream's size afterwards.
    int64_t position = 0;
    stream->Tell(&position);
    EXPECT_EQ(position, static_cast<int64_t>(stream->Bytes().size())) << "left at the end";
}

// Every way a stream can fail to give a tag leaves the record as it was.
TEST(ID3TagRead, RefusesMissingShortAndFailingTagsWithoutChangingTheRecord) {
    const std::vector<uint8_t> good = MakeBlock({.title = "Title", .year = "1999", .track = 3, .genre = 17});
    // The marker is compared with its case: "tAG" is no tag, though the other 127 bytes are good.
    std::vector<uint8_t> lowercase = good;
    lowercase[0] = 't';
    struct Case {
        const char* name;
        RefPtr<IHostStream> stream;
    };
    // Every call makes a new stream over the good block, so a fault armed for one case cannot
    // reach the next. The faults are armed before the reader makes its first call, which is why
    // their numbers count the reader's own calls.
    auto faulty = [&](auto spoil) {
        auto stream = RefPtr<FaultyStream>::Adopt(new FaultyStream(AsStream(StreamEndingWith(good))));
        spoil(*stream.get());
        return AsStream(stream);
    };
    std::vector<Case> cases;
    cases.push_back({"no tag", AsStream(StreamEndingWith(MakeBlock({.marker = "XYZ"})))});
    cases.push_back({"lower-case marker", AsStream(StreamEndingWith(lowercase))});
    // With the last byte dropped and no bytes in front, the stream holds 127 bytes. The marker is
    // there, but a whole block is not.
    cases.push_back(
        {"shorter than a block", AsStream(StreamEndingWith(std::vector<uint8_t>(good.begin(), good.end() - 1), 0))});
    cases.push_back({"empty stream", RefPtr<IHostStream>::Adopt(new MemoryStream())});
    cases.push_back({"read fails", faulty([](FaultyStream& s) { s.FailRead(1); })});
    // The first read delivers part of the block and the second fails. The part already gathered
    // must not be taken for a tag.
    cases.push_back({"read fails after a short read", faulty([](FaultyStream& s) {
                         s.ShortenRead(1);
                         s.FailRead(2);
                     })});
    cases.push_back({"seek fails", faulty([](FaultyStream& s) { s.FailSeek(1); })});
    cases.push_back({"no stream", RefPtr<IHostStream>()});
    for (const Case& c : cases) {
        // Each value set here differs from the one in the good block (1234 against 1999, 9 against
        // 3, 5 against 17), so a field taken over before the failure was noticed would show.
        // ReadV1Tag therefore has to have the whole block in hand before it changes the record.
        ID3Tag tag(nullptr);
        tag.Title().Assign16(u"mine");
        tag.SetYear(1234);
        tag.SetTrack(9);
        tag.SetGenre(5);
        EXPECT_FALSE(tag.ReadV1Tag(c.stream.get())) << c.name;
        EXPECT_EQ(Wide(tag.Title()), u"mine") << c.name;
        EXPECT_EQ(tag.Year(), 1234) << c.name;
        EXPECT_EQ(tag.Track(), 9) << c.name;
        EXPECT_EQ(tag.Genre(), 5) << c.name;
    }
}

TEST(ID3TagRead, SurvivesAnyBlockOfBytes) {
    // The fixed seed gives the same blocks on every run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> block(128);
        // Odd rounds use all byte values. Even rounds keep only bits 0 and 7, which leaves 00, 01,
        // 80 and 81: many early terminators, and bytes that are not valid UTF-8.
        for (auto& byte : block) byte = static_cast<uint8_t>(random() & (round % 2 ? 0xFF : 0x81));
        // Two rounds in three get the marker, as random bytes would hardly ever form it. The
        // others mostly test the refusal and end at the check of `found`.
        if (round % 3) std::memcpy(block.data(), "TAG", 3);
        ID3Tag tag(nullptr);
        // Puts 0 to 4 bytes in front, so the block does not always start at offset 0.
        auto stream = StreamEndingWith(block, round % 5);
        const bool found = tag.ReadV1Tag(stream.get());
        if (!found) continue;
        // A record read from any bytes writes a block that reads back the same.
        auto rewritten = RefPtr<MemoryStream>::Adopt(new MemoryStream());
        ASSERT_TRUE(tag.WriteV1Tag(rewritten.get(), 1));
        ASSERT_EQ(rewritten->Bytes().size(), 128u);
        ID3Tag again(nullptr);
        ASSERT_TRUE(again.ReadV1Tag(rewritten.get()));
        EXPECT_EQ(again.Track(), tag.Track());
        EXPECT_EQ(again.Genre(), tag.Genre());
        EXPECT_EQ(again.Title().Compare(tag.Title(), false), 0);
    }
}

// Wide and 8-bit texts are mixed because both have to end up as the same kind of bytes in the
// block. The track is 0, which leaves all 30 bytes of the comment field to the comment.
TEST(ID3TagWrite, LaysOutTheFieldsAtTheirOffsets) {
    ID3Tag tag(nullptr);
    tag.Title().Assign16(u"Title");
    tag.Artist().Assign16(u"Artist");
    tag.Album().Assign8("Album");
    tag.Comment().Assign8("Comment");
    // Has to be set: a new record starts in the current year, and the expected block would then
    // depend on the day of the run.
    tag.SetYear(2024);
    tag.SetGenre(17);
    tag.SetTrack(0);
    const std::vector<uint8_t> bytes = Written(tag);
    EXPECT_EQ(bytes, MakeBlock({.title = "Title",
                                .artist = "Artist",
                                .album = "Album",
                                .year = "2024",
                                .comment = "Comment",
                                .genre = 17}));
}

// The year is set to the right with blanks in front, and a longer one keeps its first four
// characters: 7 gives "   7", 12345 gives "1234". The field is at 93, after the marker and three
// texts of 30 bytes (3 + 3 * 30). The reader passes over the blanks, so short years survive a
// round trip.
TEST(ID3TagWrite, PadsAndCutsTheYearToFourCharacters) {
    struct Case {
        int32_t year;
        std::string text;
    } cases[] = {{2024, "2024"}, {7, "   7"}, {0, "   0"}, {99, "  99"}, {12345, "1234"}, {-5, "  -5"}};
    for (const Case& c : cases) {
        ID3Tag tag(nullptr);
        tag.SetYear(c.year);
        EXPECT_EQ(FieldText(Written(tag), 93, 4), c.text) << c.year;
    }
}

// A text field takes 30 bytes and needs no terminator. With 29 letters and a two-byte character
// the text has 31 bytes; half a character would make the whole field invalid UTF-8 and keep the
// reader from decoding it, so byte 30 becomes 0. Ten three-byte characters fill the field exactly.
// Text that is not UTF-8 has no characters to protect and is cut at byte 30, even between two E9
// bytes.
TEST(ID3TagWrite, CutsLongTextsAtTheFieldAndUtf8AtAWholeCharacter) {
    struct Case {
        const char* name;
        std::u16string wide;  // held as wide text when not empty
        std::string narrow;   // else held as 8-bit
        std::string field;    // the 30 bytes written
    } cases[] = {
        {"31 ASCII characters", u"abcdefghijklmnopqrstuvwxyzABCDE", "", "abcdefghijklmnopqrstuvwxyzABCD"},
        {"30th byte starts a two-byte character", std::u16string(29, u'a') + u"é", "",
         std::string(29, 'a') + std::string(1, '\0')},
        {"three-byte characters", u"日本語の歌のタイトルです", "",  // 12 characters, 36 bytes: 10 fit
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\xAD\x8C\xE3\x81\xAE\xE3\x82\xBF\xE3\x82\xA4\xE3\x83"
         "\x88\xE3\x83\xAB"},
        {"8-bit UTF-8 text", u"", std::string(29, 'b') + "\xC3\xA9", std::string(29, 'b') + std::string(1, '\0')},
        {"8-bit Windows-1252 text", u"", std::string(29, 'c') + "\xE9\xE9", std::string(29, 'c') + "\xE9"},
    };
    for (const Case& c : cases) {
        ID3Tag tag(nullptr);
        if (!c.wide.empty()) tag.Title().Assign16(c.wide.c_str());
        else tag.Title().Assign8(c.narrow.c_str());
        const std::vector<uint8_t> bytes = Written(tag);
        EXPECT_EQ(FieldText(bytes, 3, 30), c.field) << c.name;
        ID3Tag back(nullptr);
        auto stream = RefPtr<MemoryStream>::Adopt(new MemoryStream(bytes));
        ASSERT_TRUE(back.ReadV1Tag(stream.get()));
        // Only texts that were wide are compared again. What comes back must be the start of the
        // original: 29 of 30 characters in the two-byte case, 10 of 12 in the three-byte case. The
        // 8-bit cases are left out because their width may change on the way: valid UTF-8 comes
        // back wide.
        if (!c.wide.empty()) {
            EXPECT_TRUE(back.Title().IsWide()) << c.name << ": the cut text still decodes";
            EXPECT_EQ(Wide(tag.Title()).substr(0, back.Title().GetLength()), Wide(back.Title())) << c.name;
        }
    }
}

TEST(ID3TagWrite, ReplacesUnpairedSurrogatesInsteadOfDroppingTheText) {
    ID3Tag tag(nullptr);
    // D800 is the first half of a surrogate pair whose second half is missing, so it has no UTF-8
    // form. The 0 at the end terminates the text for Assign16.
    const char16_t broken[] = {u'a', 0xD800, u'b', 0};
    tag.Title().Assign16(broken);
    // U+FFFD takes the three bytes EF BF BD, so the field starts with 1 + 3 + 1 bytes and a 0, six
    // in all. The literal is split before the b because a hex escape would swallow it as another
    // digit.
    EXPECT_EQ(FieldText(Written(tag), 3, 6), std::string("a\xEF\xBF\xBD"
                                                         "b\0",
                                                         6));
    EXPECT_EQ(tag.Title().GetLength(), 3u) << "the record keeps its own text";
}

// A track other than 0 claims bytes 125 and 126 and leaves 28 for the comment, even when the
// comment has to be cut for it; track 0 leaves all 30. In the third case 27 letters and a two-byte
// character need 29 bytes, so the character goes as a whole, and a 0 stands in its place before
// the 0 that announces the track.
TEST(ID3TagWrite, PutsTheTrackIntoTheCommentsLastTwoBytes) {
    struct Case {
        std::u16string comment;
        uint8_t track;
        std::string field;
    } cases[] = {
        {std::u16string(30, u'x'), 5, std::string(28, 'x') + std::string(1, '\0') + "\x05"},
        {std::u16string(30, u'x'), 0, std::string(30, 'x')},
        {std::u16string(27, u'x') + u"é", 5, std::string(27, 'x') + std::string(2, '\0') + "\x05"},
    };
    for (const Case& c : cases) {
        ID3Tag tag(nullptr);
        tag.Comment().Assign16(c.comment.c_str());
        tag.SetTrack(c.track);
        EXPECT_EQ(FieldText(Written(tag), 97, 30), c.field) << int(c.track);
    }
}

TEST(ID3TagWrite, RoundTripsAsciiLatinAndNonLatinTexts) {
    // Each text has to fit into 30 bytes as UTF-8, or the cut would break the comparison. The
    // French one takes 23 bytes for 18 characters, the Greek one 16 for 8, and the emoji alone
    // takes 4.
    const std::u16string texts[] = {u"Plain ASCII", u"Ça fait déjà l'été", u"Ελληνικά", u"日本語", u"😀 emoji"};
    for (const std::u16string& text : texts) {
        ID3Tag tag(nullptr);
        tag.Title().Assign16(text.c_str());
        tag.Artist().Assign16(text.c_str());
        tag.Album().Assign16(text.c_str());
        tag.SetYear(1987);
        tag.SetTrack(11);
        tag.SetGenre(ID3Tag::kUnknownGenre);
        auto stream = RefPtr<MemoryStream>::Adopt(new MemoryStream(Written(tag)));
        ID3Tag back(nullptr);
        ASSERT_TRUE(back.ReadV1Tag(stream.get()));
        EXPECT_EQ(Wide(back.Title()), text);
        EXPECT_EQ(Wide(back.Artist()), text);
        EXPECT_EQ(Wide(back.Album()), text);
        EXPECT_EQ(back.Year(), 1987);
        EXPECT_EQ(back.Track(), 11);
        EXPECT_EQ(back.Genre(), 255);
    }
}

TEST(ID3TagWrite, RefusesBadCallsAndReportsFailedWrites) {
    ID3Tag tag(nullptr);
    // One stream serves all the calls: the refused version 2 must leave it empty, so that the 128
    // bytes at the end come from the accepted call alone.
    auto stream = RefPtr<MemoryStream>::Adopt(new MemoryStream());
    EXPECT_FALSE(tag.WriteV1Tag(stream.get(), 2));
    EXPECT_TRUE(stream->Bytes().empty()) << "nothing written";
    EXPECT_FALSE(tag.WriteV1Tag(nullptr, 1));
    EXPECT_TRUE(tag.WriteV1Tag(stream.get(), 0)) << "lower versions write the same block";
    EXPECT_EQ(stream->Bytes().size(), 128u);

    // Spoils one write per round. This expects WriteV1Tag to make at least nine writes for a
    // block: if fields were joined into fewer writes, the higher numbers would never be reached,
    // the call would succeed and the test would fail. A shortened write counts as a failure and is
    // not continued, unlike a short read.
    for (int spoiled = 1; spoiled <= 9; ++spoiled) {
        for (bool shorten : {false, true}) {
            auto faulty = RefPtr<FaultyStream>::Adopt(new FaultyStream(RefPtr<IHostStream>::Adopt(new MemoryStream())));
            if (shorten) faulty->ShortenWrite(spoiled);
            else faulty->FailWrite(spoiled);
            EXPECT_FALSE(tag.WriteV1Tag(faulty.get(), 1))
                << "write " << spoiled << (shorten ? " shortened" : " failed");
        }
    }
}

TEST(ID3TagReplace, OverwritesAnExistingTagOrAppendsOne) {
    ID3Tag tag(nullptr);
    tag.Title().Assign16(u"New");
    // 500 bytes and a block of 128 make 628. An unchanged size shows that the old tag was
    // overwritten and no second one added; the title then starts at 500 + 3.
    auto tagged = StreamEndingWith(MakeBlock({.title = "Old"}), 500);
    ASSERT_TRUE(tag.ReplaceV1Tag(tagged.get()));
    EXPECT_EQ(tagged->Bytes().size(), 628u);
    EXPECT_EQ(FieldText(tagged->Bytes(), 503, 3), "New");

    // No byte of the filling can pass for a part of the marker, so the block has to be appended,
    // and it starts at offset 500.
    auto untagged = RefPtr<MemoryStream>::Adopt(new MemoryStream(std::vector<uint8_t>(500, 0x55)));
    ASSERT_TRUE(tag.ReplaceV1Tag(untagged.get()));
    EXPECT_EQ(untagged->Bytes().size(), 628u);
    EXPECT_EQ(untagged->Bytes()[499], 0x55) << "the audio stays";
    EXPECT_EQ(FieldText(untagged->Bytes(), 500, 6), std::string("TAGNew"));

    auto tiny = RefPtr<MemoryStream>::Adopt(new MemoryStream(std::vector<uint8_t>(10, 0x55)));
    ASSERT_TRUE(tag.ReplaceV1Tag(tiny.get())) << "a stream shorter than a tag gets one appended";
    EXPECT_EQ(tiny->Bytes().size(), 138u);
    EXPECT_FALSE(tag.ReplaceV1Tag(nullptr));
}

// ReadV1Tag answers false both for a stream without a tag and for one that fails, but ReplaceV1Tag
// must keep the two apart. It may append only after it has really seen that the end holds no tag.
TEST(ID3TagReplace, WritesNothingWhenTheStreamCannotTellWhetherItEndsInATag) {
    const std::vector<uint8_t> original = StreamEndingWith(MakeBlock({.title = "Old"}), 500)->Bytes();
    const struct {
        const char* name;
        void (*spoil)(FaultyStream&);
    } cases[] = {
        {"read fails", [](FaultyStream& s) { s.FailRead(1); }},
        {"read fails after a short read",
         [](FaultyStream& s) {
             s.ShortenRead(1);
             s.FailRead(2);
         }},
        {"seek fails", [](FaultyStream& s) { s.FailSeek(1); }},
    };
    for (const auto& c : cases) {
        auto memory = RefPtr<MemoryStream>::Adopt(new MemoryStream(original));
        // Retain gives the faulty stream a reference of its own, so `memory` can still be
        // inspected once the call has gone through the wrapper.
        auto faulty = RefPtr<FaultyStream>::Adopt(new FaultyStream(RefPtr<IHostStream>::Retain(memory.get())));
        c.spoil(*faulty.get());
        ID3Tag tag(nullptr);
        tag.Title().Assign16(u"New");
        EXPECT_FALSE(tag.ReplaceV1Tag(faulty.get())) << c.name;
        EXPECT_EQ(memory->Bytes(), original) << c.name << ": a second tag would follow the first";
    }
}

// The result is false even though this stream ends in a tag, so it does not tell a caller whether
// there is one. What the call leaves behind is the position, 628, which is the end of the stream;
// the bytes stay as they were.
TEST(ID3TagReplace, ProbeOnlyMovesTheStream) {
    ID3Tag tag(nullptr);
    auto tagged = StreamEndingWith(MakeBlock({.title = "Old"}), 500);
    EXPECT_FALSE(tag.ProbeV1Tag(tagged.get()));
    int64_t position = 0;
    tagged->Tell(&position);
    EXPECT_EQ(position, 628);
    EXPECT_EQ(FieldText(tagged->Bytes(), 503, 3), "Old");
    EXPECT_FALSE(tag.ProbeV1Tag(nullptr));
}

// The genre starts as 0, which the genre list names Blues; it does not start as kUnknownGenre,
// which is 255.
TEST(ID3TagRecord, StartsEmptyInTheCurrentYear) {
    ID3Tag tag(nullptr);
    EXPECT_TRUE(tag.Title().IsEmpty());
    EXPECT_TRUE(tag.Comment().IsEmpty());
    EXPECT_EQ(tag.Genre(), 0);
    EXPECT_EQ(tag.Track(), 0);
    EXPECT_EQ(tag.Year(), CurrentYear());
    EXPECT_FALSE(tag.LoadRemembered()) << "no context, no store";
    EXPECT_FALSE(tag.StoreRemembered());
    EXPECT_EQ(tag.HostContext(), nullptr);
}

TEST(ID3TagRemembered, ALaterRecordStartsFromTheLastOneButTheYear) {
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    {
        // Nothing here calls StoreRemembered: letting go of the record is what saves its fields.
        // The record must therefore be gone before the store is looked at.
        auto* tag = new ID3Tag(context.get());
        tag->Title().Assign16(u"Tïtle");
        tag->Artist().Assign8("Caf\xE9");  // 8-bit: remembered widened
        tag->Comment().Assign16(u"note");
        tag->SetGenre(17);
        tag->SetTrack(4);
        tag->SetYear(1990);
        tag->Release();  // heap records go through FObject
    }
    // These section and key names are how values are found again between runs. Renaming one would
    // cut users off from what was saved under it.
    apphost::PreferenceStore& store = context->Preferences();
    int32_t year = 0;
    EXPECT_TRUE(store.ReadInt("AudioFileHandler ID3Tag", "ID3 Year", &year));
    EXPECT_EQ(year, 1990);
    ASSERT_NE(store.ReadText("AudioFileHandler ID3Tag", "ID3 Album"), nullptr) << "an empty text is remembered too";

    // The constructor loads the values by itself, without a call to LoadRemembered. The 8-bit
    // artist comes back wide, its byte E9 turned into U+00E9. The context is declared before the
    // record and so outlives it, which matters because the record uses the store again when it
    // goes.
    ID3Tag next(context.get());
    EXPECT_EQ(Wide(next.Title()), u"Tïtle");
    EXPECT_EQ(Wide(next.Artist()), u"Café");
    EXPECT_EQ(Wide(next.Comment()), u"note");
    EXPECT_TRUE(next.Album().IsEmpty());
    EXPECT_EQ(next.Genre(), 17);
    EXPECT_EQ(next.Track(), 4);
    EXPECT_EQ(next.Year(), CurrentYear()) << "the remembered year is never read back";
}

TEST(ID3TagRemembered, MissingEntriesEmptyTextsAndKeepNumbers) {
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    // 300 is 256 + 44, so a stored number too large for the field is cut to its low byte and not
    // refused.
    context->Preferences().WriteInt("AudioFileHandler ID3Tag", "ID3 Genre", 300);  // low 8 bits: 44
    ID3Tag tag(context.get());
    EXPECT_EQ(tag.Genre(), 44);
    EXPECT_EQ(tag.Track(), 0);
    tag.Title().Assign16(u"set");
    tag.SetTrack(8);
    // The result is true although only the genre has an entry: it says that the store could be
    // reached, not that anything was found. The title and the track have none and are treated
    // differently, which the next two checks pin down.
    EXPECT_TRUE(tag.LoadRemembered());
    EXPECT_TRUE(tag.Title().IsEmpty()) << "a missing text reads as empty";
    EXPECT_EQ(tag.Track(), 8) << "a missing number leaves the field";
}

TEST(ID3TagRemembered, DoesNothingWithoutAStore) {
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    context->Preferences().WriteText("AudioFileHandler ID3Tag", "ID3 Title", u"remembered");
    // Takes the text store's interface away from the context while the stored values stay in
    // place. It has to happen before the record is made, because the constructor already loads.
    // The last check goes to the preferences directly and shows that the old title was not
    // overwritten.
    context->Provide(kIPreferenceTextStoreId, nullptr);
    ID3Tag tag(context.get());
    EXPECT_TRUE(tag.Title().IsEmpty());
    EXPECT_FALSE(tag.LoadRemembered());
    tag.Title().Assign16(u"changed");
    EXPECT_FALSE(tag.StoreRemembered());
    EXPECT_EQ(std::u16string(context->Preferences().ReadText("AudioFileHandler ID3Tag", "ID3 Title")), u"remembered");
}

TEST(Genres, ListEveryByteOnceInMenuOrder) {
    // Counts how often each value occurs. The range checks have to come before the count, since a
    // value outside the range would index past the vector, and they are ASSERTs so that the test
    // stops there.
    std::vector<int> seen(kGenreCount, 0);
    for (size_t i = 0; i < kGenreCount; ++i) {
        ASSERT_NE(kGenreList[i].name, nullptr);
        ASSERT_GE(kGenreList[i].value, 0);
        ASSERT_LT(kGenreList[i].value, static_cast<int32_t>(kGenreCount));
        ++seen[kGenreList[i].value];
    }
    EXPECT_EQ(kGenreList[kGenreCount].name, nullptr) << "a row without a name ends the list";
    for (size_t value = 0; value < kGenreCount; ++value) EXPECT_EQ(seen[value], 1) << value;
    // Gives the row of a name. Rows do not follow the values: Vocal stands in row 147, while value
    // 147 is SynthPop. The order is not a plain alphabetical one either, as Acid Jazz comes before
    // Acid but Club before Club-House.
    auto position = [](const char16_t* name) {
        for (size_t i = 0; i < kGenreCount; ++i)
            if (std::u16string(kGenreList[i].name) == name) return static_cast<int>(i);
        return -1;
    };
    EXPECT_EQ(position(u"Acapella"), 0);
    EXPECT_LT(position(u"Acid Jazz"), position(u"Acid"));
    EXPECT_LT(position(u"Dance Hall"), position(u"Dance"));
    EXPECT_LT(position(u"Club"), position(u"Club-House"));
    EXPECT_EQ(position(u"Vocal"), 147);
}

// GenreName gives an empty text, not null, for a byte without a name, so callers can use the
// result directly. GenreFromName gives -1 for null, empty and unknown names. It ignores case but
// compares the whole name: one blank at the end is enough to miss Rock.
TEST(Genres, NameBytesAndFindNamesIgnoringCase) {
    EXPECT_EQ(std::u16string(ID3Tag::GenreName(0)), u"Blues");
    EXPECT_EQ(std::u16string(ID3Tag::GenreName(17)), u"Rock");
    EXPECT_EQ(std::u16string(ID3Tag::GenreName(147)), u"SynthPop");
    EXPECT_EQ(std::u16string(ID3Tag::GenreName(148)), u"");
    EXPECT_EQ(std::u16string(ID3Tag::GenreName(200)), u"");
    EXPECT_EQ(std::u16string(ID3Tag::GenreName(255)), u"");
    struct Case {
        const char16_t* name;
        int32_t value;
    } cases[] = {
        {u"Blues", 0},  {u"blues", 0}, {u"BLUES", 0},        {u"Bluse", -1},
        {u"", -1},      {nullptr, -1}, {u"rock & roll", 78}, {u"Contemporary ...", 140},
        {u"Rock ", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ID3Tag::GenreFromName(c.name), c.value);
    for (size_t i = 0; i < kGenreCount; ++i)
        EXPECT_EQ(ID3Tag::GenreFromName(kGenreList[i].name), kGenreList[i].value) << "names are unique";
}

}  // namespace
