/*
 * Builds ID3v2 tags of versions 2.2 to 2.4 byte by byte and checks what ReadTexts makes of them.
 * The helpers nest: Text, Utf8 or Latin1 give a frame's content, Frame puts a header before it,
 * Cat joins frames and Tag adds the tag header. Read then parses that header, puts the tag into a
 * memory stream and returns the Texts, in which a field without readable content is absent and not
 * empty. Tests that spoil or count reads fill in the header themselves, because they need their
 * own stream.
 */
#include <gtest/gtest.h>

#include <random>

#include "apphost/faulty_stream.h"
#include "apphost/memory_stream.h"
#include "id3/id3v2_texts.h"
#include "tests/support/id3v2_builder.h"

namespace {

using namespace id3v2test;

// Texts longer than an ID3v1 field holds, in the scripts that the four encodings are used for.
const std::u16string kCyrillic = u"Очень длинное название песни для проверки";
// 25 characters, but 75 bytes as UTF-8, far beyond the 30 bytes of an ID3v1 field.
const std::u16string kCjk = u"日本語のとても長いアルバムの名前です。中文歌曲名称";
const std::u16string kLatin = u"Ärtist with àccents, çedillas and more than thirty";
// The same text as kLatin with one byte per character, so the two have to be changed together. The
// literal is split after E0 and E7 because the c or e that follows would be read as another digit
// of the hex escape.
const std::string kLatinAsLatin1 =
    "\xC4rtist with \xE0"
    "ccents, \xE7"
    "edillas and more than thirty";
// The same text as kCyrillic. It relies on the compiler storing narrow literals as UTF-8.
const std::string kCyrillicAsUtf8 = "Очень длинное название песни для проверки";

// Runs a whole tag through ParseHeader and ReadTexts, as a caller would. When the header does not
// parse, `header` keeps its defaults and ReadTexts is called all the same, so it has to cope with
// that too.
id3v2::Texts Read(const Bytes& tag) {
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream(tag));
    id3v2::Header header;
    uint8_t headerBytes[id3v2::kHeaderByteCount] = {};
    // The tag may be shorter than a header, down to no bytes at all in the damage test. The copy
    // stops at the tag's end and the rest of the buffer stays 0.
    std::copy(tag.begin(), tag.begin() + std::min<size_t>(tag.size(), sizeof headerBytes), headerBytes);
    if (auto parsed = id3v2::ParseHeader(headerBytes)) header = parsed->header;
    return id3v2::ReadTexts(stream.get(), 0, header);
}

// Version 2.2 has frame names of three letters, the later versions of four.
id3v2::Texts ReadTitleFrame(int version, const Bytes& content) {
    return Read(Tag(version, 0, Frame(version, version == 2 ? "TT2" : "TIT2", content)));
}

// The first byte of the content chooses the encoding: 0 Latin-1, 1 UTF-16 with a mark, 2 UTF-16BE,
// 3 UTF-8. All are tried in all three versions, although 2 and 3 came only with 2.4, so the reader
// must not refuse them in older tags. Strings divided by a 0 are joined with " / ", and a 0 at the
// very end adds nothing. The lengths 10 and 8 keep those zeros in the literals.
TEST(ID3v2Texts, DecodesEveryEncodingAtFullLength) {
    // Each UTF-16 string is read by its own mark: in the last case the first is little-endian and
    // the second big-endian, so the byte order must not be carried over from one to the next.
    const Bytes bomLittle = {0xFF, 0xFE}, bomBig = {0xFE, 0xFF};
    const struct {
        const char* name;
        Bytes content;
        std::u16string expected;
    } cases[] = {
        {"Latin-1", Text(0, Ascii(kLatinAsLatin1)), kLatin},
        {"UTF-16 little-endian with its mark", Text(1, Cat({bomLittle, Utf16(kCyrillic, false)})), kCyrillic},
        {"UTF-16 big-endian with its mark", Text(1, Cat({bomBig, Utf16(kCjk, true)})), kCjk},
        {"UTF-16 without a mark is big-endian", Text(1, Utf16(kLatin, true)), kLatin},
        {"UTF-16BE", Text(2, Utf16(kCjk, true)), kCjk},
        {"UTF-8", Utf8(kCyrillicAsUtf8), kCyrillic},
        {"UTF-8 with a mark in front", Utf8("\xEF\xBB\xBF" + kCyrillicAsUtf8), kCyrillic},
        {"UTF-8 beyond the basic plane", Utf8("G\xF0\x9F\x8E\xB5"), u"G\U0001F3B5"},
        {"terminated", Utf8(std::string("Ends here\0", 10)), u"Ends here"},
        {"several strings", Utf8(std::string("One\0Two\0", 8)), u"One / Two"},
        {"UTF-16 strings each with its mark",
         Text(1, Cat({bomLittle, Utf16(u"One", false), {0, 0}, bomBig, Utf16(u"Two", true)})), u"One / Two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int version : {2, 3, 4}) {
            EXPECT_EQ(ReadTitleFrame(version, c.content).title, c.expected) << "version 2." << version;
        }
    }
}

// Bad bytes cost a U+FFFD each time, never the rest of the text. E9 before a blank is replaced
// alone and the blank stays. The cut sequence E6 97 gives one replacement, while C0 AF gives two,
// since C0 can start nothing and AF cannot stand alone. Content without any text leaves the title
// absent, which lets a caller tell it from a title that was read.
TEST(ID3v2Texts, KeepsWhatCanBeReadOfBadlyEncodedTexts) {
    const struct {
        const char* name;
        Bytes content;
        std::optional<std::u16string> expected;
    } cases[] = {
        {"a byte that is no UTF-8", Utf8("caf\xE9 noir"), u"caf\uFFFD noir"},
        {"a UTF-8 sequence cut short", Utf8("ab\xE6\x97"), u"ab\uFFFD"},
        {"an overlong UTF-8 form", Utf8("a\xC0\xAF"), u"a\uFFFD\uFFFD"},
        {"half a UTF-16 unit at the end", Text(2, Cat({Utf16(u"Odd", true), {0x41}})), u"Odd\uFFFD"},
        {"a lone surrogate", Text(2, Utf16(u"a\xD800z", true)), u"a\uFFFDz"},
        {"an encoding that does not exist", Text(7, Ascii("Seven")), std::nullopt},
        {"no text at all", Bytes{3}, std::nullopt},
        {"only a terminator", Bytes{3, 0}, std::nullopt},
        {"an empty frame", Bytes{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadTitleFrame(4, c.content).title, c.expected);
    }
}

TEST(ID3v2Texts, ReadsTheFieldsOfEveryVersion) {
    const struct {
        int version;
        const char *title, *artist, *album, *year, *track, *genre, *comment;
    } versions[] = {
        {2, "TT2", "TP1", "TAL", "TYE", "TRK", "TCO", "COM"},
        {3, "TIT2", "TPE1", "TALB", "TYER", "TRCK", "TCON", "COMM"},
        {4, "TIT2", "TPE1", "TALB", "TDRC", "TRCK", "TCON", "COMM"},
    };
    for (const auto& v : versions) {
        SCOPED_TRACE(v.version);
        // Title, artist and album use three different encodings in one tag, because the encoding
        // belongs to the frame and not to the tag. The comment has a language of three letters and
        // a description, here empty, before its text. From "5/12" only the 5 is kept.
        const Bytes body = Cat({
            Frame(v.version, v.title, Utf8(kCyrillicAsUtf8)),
            Frame(v.version, v.artist, Text(0, Ascii(kLatinAsLatin1))),
            Frame(v.version, v.album, Text(1, Cat({{0xFF, 0xFE}, Utf16(kCjk, false)}))),
            Frame(v.version, v.year, Latin1("2021")),
            Frame(v.version, v.track, Latin1("5/12")),
            Frame(v.version, v.genre, Latin1("(17)")),
            Frame(v.version, v.comment, Cat({{0}, Ascii("eng"), {0}, Ascii("Said in a comment")})),
        });
        const id3v2::Texts texts = Read(Tag(v.version, 0, body, 64));
        EXPECT_EQ(texts.title, kCyrillic);
        EXPECT_EQ(texts.artist, kLatin);
        EXPECT_EQ(texts.album, kCjk);
        // Stops the test here, since the next line would otherwise read through an empty optional.
        ASSERT_TRUE(texts.date);
        EXPECT_EQ(texts.date->year, 2021);
        EXPECT_EQ(texts.track, 5);
        EXPECT_EQ(texts.genre, u"Rock");
        EXPECT_EQ(texts.comment, u"Said in a comment");
    }
}

std::string Repeated(const std::string& part, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += part;
    return text;
}

// A known number gives the name from the list, and a known name takes the list's spelling. In
// "(8)Cool Jazz" the number wins over the text after it, but in "(200)Synthwave" the number means
// nothing and the text is used. "((" stands for a bracket that belongs to the text. A bare "200"
// gives no genre rather than a title made of digits, and the next string is tried instead. The
// long chains need a reader that loops, as one call per link could use up the stack.
TEST(ID3v2Texts, MapsGenresToTheGenreList) {
    const struct {
        std::string text;
        std::optional<std::u16string> genre;
    } cases[] = {
        {"(17)", u"Rock"},
        {"17", u"Rock"},
        {"rock", u"Rock"},
        {"JAZZ+FUNK", u"Jazz+Funk"},
        {"(8)Cool Jazz", u"Jazz"},
        {"(200)Synthwave", u"Synthwave"},
        {"Synthwave", u"Synthwave"},
        {"(RX)", u"Remix"},
        {"(CR)", u"Cover"},
        {"((Parenthesised)", u"(Parenthesised)"},
        {"200", std::nullopt},
        {"(200)", std::nullopt},
        {std::string("200\0Blues", 9), u"Blues"},
        {"", std::nullopt},
        // Refinements chain without a bound: a crafted tag holds a hundred thousand of them.
        {Repeated("(256)", 100000) + "(17)", u"Rock"},
        {Repeated("(300)", 100000), std::nullopt},
    };
    for (const auto& c : cases) {
        // The longest text has 500,004 characters, so only its start goes into the trace.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(Read(Tag(4, 0, Frame(4, "TCON", Latin1(c.text)))).genre, c.genre);
    }
}

// Parts that are missing are 0. TDAT holds the day before the month, so "1703" is 17 March, and it
// only adds to the year from TYER. TDRC wins over TYER even though it comes later in the tag, and
// even in a 2.3 tag. A month of 13 is dropped together with its day, but the year is kept.
TEST(ID3v2Texts, ReadsDatesAndTrackNumbers) {
    const struct {
        const char* name;
        Bytes body;
        int year, month, day;  // year -1: no date
    } dates[] = {
        {"a recording time", Frame(4, "TDRC", Latin1("2021-05-17T10:30")), 2021, 5, 17},
        {"a recording month", Frame(4, "TDRC", Latin1("2021-05")), 2021, 5, 0},
        {"a year", Frame(3, "TYER", Latin1("1999")), 1999, 0, 0},
        {"a year and its day and month", Cat({Frame(3, "TYER", Latin1("1999")), Frame(3, "TDAT", Latin1("1703"))}),
         1999, 3, 17},
        {"a recording date before a year",
         Cat({Frame(3, "TYER", Latin1("1999")), Frame(3, "TDRC", Latin1("2001-02-03"))}), 2001, 2, 3},
        {"a year that is no number", Frame(3, "TYER", Latin1("soon")), -1, 0, 0},
        {"an impossible month", Frame(4, "TDRC", Latin1("2021-13-40")), 2021, 0, 0},
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(d.name);
        const auto version = d.body[3] == '2' ? 4 : 3;
        const auto texts = Read(Tag(version, 0, d.body));
        // Has to leave the round here, because there is no date to read the parts from.
        if (d.year < 0) {
            EXPECT_FALSE(texts.date);
            continue;
        }
        ASSERT_TRUE(texts.date);
        EXPECT_EQ(texts.date->year, d.year);
        EXPECT_EQ(texts.date->month, d.month);
        EXPECT_EQ(texts.date->day, d.day);
    }
    // The number before the slash counts, and a total without a number gives nothing. Leading
    // zeros do not make it octal: "0012" is 12. 300 is kept although an ID3v1 track has only one
    // byte, so a caller who needs a byte has to check the range.
    const struct {
        std::string text;
        std::optional<int64_t> track;
    } tracks[] = {{"5/12", 5}, {"0012", 12}, {"300", 300}, {"one", std::nullopt}, {"/9", std::nullopt}};
    for (const auto& t : tracks) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(Read(Tag(3, 0, Frame(3, "TRCK", Latin1(t.text)))).track, t.track);
    }
}

TEST(ID3v2Texts, TakesTheCommentWithoutADescriptionFirst) {
    // A comment without a description wins wherever it stands, so "Plain" is taken although the
    // iTunNORM entry comes first. Failing that, a described comment is used, with its leading
    // blank kept.
    auto comment = [](const std::string& description, const std::string& text) {
        return Frame(3, "COMM", Cat({{0}, Ascii("eng"), Ascii(description), {0}, Ascii(text)}));
    };
    // TXXX is laid out like a comment but without a language. It counts only when its description
    // is "comment" in any case, and only when there is no COMM frame, even if it comes earlier in
    // the tag.
    auto userText = [](const std::string& description, const std::string& text) {
        return Frame(3, "TXXX", Cat({{0}, Ascii(description), {0}, Ascii(text)}));
    };
    EXPECT_EQ(Read(Tag(3, 0, Cat({comment("iTunNORM", " 0000031C"), comment("", "Plain")}))).comment, u"Plain");
    EXPECT_EQ(Read(Tag(3, 0, comment("iTunNORM", " 0000031C"))).comment, u" 0000031C");
    EXPECT_EQ(Read(Tag(3, 0, Cat({userText("comment", "From FFmpeg"), comment("Note", "Described")}))).comment,
              u"Described");
    EXPECT_EQ(Read(Tag(3, 0, Cat({userText("other", "No"), userText("Comment", "From FFmpeg")}))).comment,
              u"From FFmpeg");
    // Both strings of a UTF-16 comment carry their own mark.
    const Bytes utf16 = Frame(4, "COMM", Cat({{1}, Ascii("deu"), {0xFF, 0xFE, 0, 0}, {0xFE, 0xFF}, Utf16(kCjk, true)}));
    // The description is a little-endian mark and a two-byte terminator, so it is empty, while the
    // text is big-endian. Reading the text in the description's byte order would swap every
    // character.
    EXPECT_EQ(Read(Tag(4, 0, utf16)).comment, kCjk);
}

TEST(ID3v2Texts, UndoesUnsynchronisationAndPassesOverHeaderExtensions) {
    // A UTF-16 little-endian mark (FF FE) is what unsynchronisation changes in real tags.
    const Bytes title = Text(1, Cat({{0xFF, 0xFE}, Utf16(kCyrillic, false)}));
    // Follows the title in some of the 2.4 tags. It is found only if the size of the frame before
    // it was measured correctly, group and length bytes included.
    const Bytes later = Frame(4, "TPE1", Latin1("After"));
    // Before 2.4 the body is unsynchronised as a whole, and frame sizes count the restored bytes.
    // In 2.4 each frame is treated alone and its size counts the stored bytes. Extended headers
    // differ as well: the size in 2.3 leaves out its own four bytes, so 6 stands for 10, while in
    // 2.4 it includes them. The four FF bytes make the unsynchronised extended header longer in
    // the stream than its size says, so it must be restored before it is passed over.
    const struct {
        const char* name;
        Bytes tag;
    } cases[] = {
        {"2.3, the whole tag", Tag(3, 0x80, Unsynchronised(Frame(3, "TIT2", title)))},
        {"2.2, the whole tag", Tag(2, 0x80, Unsynchronised(Frame(2, "TT2", title)))},
        {"2.4, the frame", Tag(4, 0, Cat({Frame(4, "TIT2", Unsynchronised(title), 0x02), later}))},
        {"2.4, every frame by the tag's flag", Tag(4, 0x80, Cat({Frame(4, "TIT2", Unsynchronised(title)), later}))},
        {"2.3, an extended header", Tag(3, 0x40, Cat({BigEndian(6, 4), Bytes(6, 0), Frame(3, "TIT2", title)}))},
        {"2.3, an unsynchronised extended header",
         Tag(3, 0xC0,
             Unsynchronised(Cat({BigEndian(10, 4), Bytes(6, 0), {0xFF, 0xFF, 0xFF, 0xFF}, Frame(3, "TIT2", title)})))},
        {"2.4, an extended header", Tag(4, 0x40, Cat({Syncsafe(6), {1, 0}, Frame(4, "TIT2", title)}))},
        {"2.4, a data length and a group",
         Tag(4, 0,
             Cat({Frame(4, "TIT2", Cat({{7}, Syncsafe(static_cast<uint32_t>(title.size())), title}), 0x41), later}))},
        {"2.3, a group", Tag(3, 0, Frame(3, "TIT2", Cat({{7}, title}), 0x20))},
        {"2.4, a plain size as some writers put it",
         Tag(4, 0, Cat({Ascii("TIT2"), BigEndian(static_cast<uint32_t>(title.size()), 4), {0, 0}, title, later}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto texts = Read(c.tag);
        EXPECT_EQ(texts.title, kCyrillic);
        // Byte 3 of a tag is its major version and byte 5 its flags. Of the 2.4 cases, only the
        // one with an extended header has no artist frame.
        if (c.tag[3] == 4 && c.tag[5] != 0x40) {
            EXPECT_EQ(texts.artist, u"After");
        }
    }
}

// The frame that cannot be read stands first, so the title is found only if the reader steps over
// it by its size. The flag bits depend on the version: 0x80 and 0x40 mean compressed and encrypted
// in 2.3, 0x08 and 0x04 in 2.4. 0x09 also has the bit for a data length, as four bytes of it come
// before the content.
TEST(ID3v2Texts, SkipsCompressedAndEncryptedFramesAndStopsAtPadding) {
    const Bytes title = Latin1("Title");
    const struct {
        const char* name;
        Bytes tag;
    } cases[] = {
        {"2.3 compressed",
         Tag(3, 0, Cat({Frame(3, "TPE1", Cat({BigEndian(99, 4), Ascii("xx")}), 0x80), Frame(3, "TIT2", title)}))},
        {"2.3 encrypted", Tag(3, 0, Cat({Frame(3, "TPE1", Cat({{1}, Ascii("xx")}), 0x40), Frame(3, "TIT2", title)}))},
        {"2.4 compressed",
         Tag(4, 0, Cat({Frame(4, "TPE1", Cat({Syncsafe(99), Ascii("xx")}), 0x09), Frame(4, "TIT2", title)}))},
        {"2.4 encrypted", Tag(4, 0, Cat({Frame(4, "TPE1", Cat({{1}, Ascii("xx")}), 0x04), Frame(4, "TIT2", title)}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto texts = Read(c.tag);
        EXPECT_EQ(texts.title, u"Title");
        EXPECT_FALSE(texts.artist);
    }
    // Padding ends the frames; what looks like a frame after it is not one.
    const auto padded = Read(Tag(3, 0, Cat({Frame(3, "TIT2", title), Bytes(20, 0), Frame(3, "TPE1", title)})));
    EXPECT_EQ(padded.title, u"Title");
    EXPECT_FALSE(padded.artist);
    // 2.2's compression was never defined: nothing of such a tag can be read.
    EXPECT_TRUE(Read(Tag(2, 0x40, Frame(2, "TT2", title))).Empty());
    // The frame inside is a good 2.4 one, but nothing may be taken from a tag whose major version
    // is unknown.
    EXPECT_TRUE(Read(Tag(5, 0, Frame(4, "TIT2", title))).Empty());
}

// Whatever stands before the damage is kept, and a text frame that is cut gives the characters
// that are left. A size of 5000 in a much smaller tag is therefore limited to the tag's end and
// does not cost the artist.
TEST(ID3v2Texts, KeepsWhatADamagedTagHolds) {
    const Bytes first = Frame(3, "TIT2", Latin1("Complete"));
    auto sizeBeyondTheTag = Cat({first, Ascii("TPE1"), BigEndian(5000, 4), {0, 0}, Latin1("Cut artist")});
    auto tagBeyondTheStream = Tag(3, 0, Cat({first, Frame(3, "TPE1", Latin1("Cut artist"))}));
    tagBeyondTheStream[9] = 0x7F;  // the body claims 127 bytes more than the stream has
    // Takes the last three letters off "Cut artist", so "Cut art" is all that can be read.
    tagBeyondTheStream.resize(tagBeyondTheStream.size() - 3);
    // Leaves only five of the ten bytes of a frame header, too few to tell a size, so there is no
    // artist even though its name is there.
    auto cutInAFrameHeader = Tag(3, 0, Cat({first, Ascii("TPE1"), {0}}));

    auto damaged = Read(Tag(3, 0, sizeBeyondTheTag));
    EXPECT_EQ(damaged.title, u"Complete");
    EXPECT_EQ(damaged.artist, u"Cut artist");
    damaged = Read(tagBeyondTheStream);
    EXPECT_EQ(damaged.title, u"Complete");
    EXPECT_EQ(damaged.artist, u"Cut art");
    damaged = Read(cutInAFrameHeader);
    EXPECT_EQ(damaged.title, u"Complete");
    EXPECT_FALSE(damaged.artist);
    EXPECT_TRUE(Read(Tag(4, 0x40, Cat({Syncsafe(100000), first}))).Empty());  // an extended header beyond the tag
}

TEST(ID3v2Texts, SurvivesAnyDamageToATag) {
    // Brings the different ways of reading together in one tag, so that random changes can hit
    // each of them: UTF-16, a comment with its language, a genre number, a date, and a frame with
    // flags. 0x43 asks for a group byte, a data length and the undoing of unsynchronisation.
    const Bytes tag = Tag(4, 0,
                          Cat({
                              Frame(4, "TIT2", Text(1, Cat({{0xFF, 0xFE}, Utf16(kCyrillic, false)}))),
                              Frame(4, "COMM", Cat({{3}, Ascii("eng"), {0}, Ascii("comment")})),
                              Frame(4, "TCON", Latin1("(17)")),
                              Frame(4, "TDRC", Latin1("2020-01-02")),
                              Frame(4, "TIT2", Unsynchronised(Utf8(kCyrillicAsUtf8)), 0x43),
                          }),
                          16);
    std::mt19937 random(14);
    for (int round = 0; round < 3000; ++round) {
        Bytes spoilt = tag;
        // One to eight bytes are overwritten, and every third round also cuts the tag to a random
        // length, which may be 0. The result is not checked, since a changed tag may still be a
        // valid one; the call only has to return.
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) spoilt[random() % spoilt.size()] = static_cast<uint8_t>(random());
        if (round % 3 == 0) spoilt.resize(random() % spoilt.size());
        Read(spoilt);  // the sanitizers watch
    }
}

TEST(ID3v2Texts, ReadsAUsualTagAtOnceAndPassesOverALargePicture) {
    const Bytes title = Frame(3, "TIT2", Latin1("After the picture"));
    const Bytes picture = Frame(3, "APIC", Bytes(3 << 20, 0x5A));
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "a picture of 3 MiB first" : "texts only");
        const Bytes tag = Tag(3, 0, large ? Cat({picture, title}) : title, 1000);
        // No fault is armed here. The wrapper is used only because it counts the reads.
        auto stream = RefPtr<apphost::FaultyStream>::Adopt(
            new apphost::FaultyStream(RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(tag))));
        id3v2::Header header;
        header.majorVersion = 3;
        // Counts everything after the tag header, including the 1000 bytes that Tag was asked to
        // add.
        header.bodyByteCount = static_cast<uint32_t>(tag.size() - id3v2::kHeaderByteCount);
        EXPECT_EQ(id3v2::ReadTexts(stream.get(), 0, header).title, u"After the picture");
        // Texts alone have to come in with a single read and not one per frame. A picture of 3 MiB
        // in front may cost one more, so the reader has to move past it and read on behind it, not
        // read through it.
        EXPECT_LE(stream->ReadCalls(), large ? 2 : 1);
    }
}

// Before 2.4 the frame sizes of a tag unsynchronised as a whole count the restored bytes, so the tag is
// restored as it is read, however large; TagLib reads such tags so.
TEST(ID3v2Texts, RestoresAWholeUnsynchronisedTagOfAnySize) {
    // Every pair is one that unsynchronisation changes; the odd sizes move restored pairs across the reads.
    Bytes picture(2 << 20, 0xFF);
    // Every pair becomes FF 00 or FF E7. Unsynchronisation puts a 0 after each of these FF bytes,
    // so two bytes become three, and the 2 MiB picture takes about 3 MiB in the stream.
    for (size_t i = 1; i < picture.size(); i += 2) picture[i] = i % 3 == 0 ? 0x00 : 0xE7;
    const Bytes title = Frame(3, "TIT2", Latin1("Title"));
    const Bytes artist = Frame(3, "TPE1", Text(1, Cat({{0xFF, 0xFE}, Utf16(kCyrillic, false)})));
    // Cuts the picture to a given size. One byte less makes it end in FF, directly before the
    // first letter of the next frame; that letter needs no 0 put in between, so the reader must
    // not drop anything there.
    const auto pictureOf = [&](size_t byteCount) {
        return Frame(3, "APIC", Bytes(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(byteCount)));
    };
    const struct {
        const char* name;
        Bytes frames;
    } cases[] = {
        {"texts before a picture of 2 MiB", Cat({title, pictureOf(picture.size()), artist})},
        {"texts after it", Cat({pictureOf(picture.size()), title, artist})},
        {"after one a byte smaller", Cat({pictureOf(picture.size() - 1), title, artist})},
        {"after one two bytes smaller", Cat({pictureOf(picture.size() - 2), title, artist})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto texts = Read(Tag(3, 0x80, Unsynchronised(c.frames), 100));
        // One inserted 0 left in, or one byte too many taken out, would shift everything after the
        // picture, and the frame behind it would not be found.
        EXPECT_EQ(texts.title, u"Title");
        EXPECT_EQ(texts.artist, kCyrillic);
    }
}

// A short read is no end of the stream, so the reader has to ask for the rest. After a failed read
// the title is absent, not empty or partly filled.
TEST(ID3v2Texts, ReadsOnAfterAShortReadAndGivesNothingAfterAFailedOne) {
    const Bytes tag = Tag(3, 0, Frame(3, "TIT2", Latin1("Title")));
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failed" : "short");
        auto stream = RefPtr<apphost::FaultyStream>::Adopt(
            new apphost::FaultyStream(RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(tag))));
        if (fail) stream->FailRead(1);
        else stream->ShortenRead(1);
        // The header is filled in by hand and not read from the stream, so call number 1 is the
        // first read that ReadTexts itself makes.
        id3v2::Header header;
        header.majorVersion = 3;
        header.bodyByteCount = static_cast<uint32_t>(tag.size() - id3v2::kHeaderByteCount);
        const auto title = id3v2::ReadTexts(stream.get(), 0, header).title;
        EXPECT_EQ(title, fail ? std::nullopt : std::optional<std::u16string>(u"Title"));
    }
}

}  // namespace
