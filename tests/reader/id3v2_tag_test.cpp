// What Open publishes of an ID3v2 tag, alone and beside an ID3v1 tag, on streams made in memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "apphost/media_date.h"
#include "reader_session.h"
#include "tests/id3/id3_test_support.h"
#include "tests/id3/id3v2_builder.h"

namespace {

using namespace id3v2test;
using testreader::ReaderSession;

// The expected UTF-16 form of the UTF-8 title below, which is what goes into the frames. The two
// must be changed together.
const std::u16string kLongTitle = u"Заголовок длиннее тридцати байт, with Latin too";
const std::string kLongTitleUtf8 = "Заголовок длиннее тридцати байт, with Latin too";

// The year and the comment are fixed, and the precedence test expects exactly these two back where
// the ID3v2 tag has none.
Bytes ID3v1(const std::string& title, const std::string& artist, int track, uint8_t genre) {
    BlockFields fields;
    fields.title = title;
    fields.artist = artist;
    fields.year = "1987";
    fields.comment = "v1 comment";
    fields.track = track;
    fields.genre = genre;
    return MakeBlock(fields);
}

// Returns -1 when no date was published. The month and day are then left as the caller set them,
// and either pointer may be null.
int32_t ReleaseYear(const ReaderSession& session, int32_t* month = nullptr, int32_t* day = nullptr) {
    const auto* date =
        dynamic_cast<apphost::MediaDate*>(static_cast<IMediaDate*>(session.attributes->Object("MediaReleaseDate")));
    if (!date) return -1;
    if (month) *month = date->Month();
    if (day) *day = date->Day();
    return date->Year();
}

TEST(ID3v2Publishing, PublishesTheTagsTextsAtFullLength) {
    // The values need parsing as well as copying: track 7/9 gives 7, genre (8) gives Jazz, and the
    // date splits into 2021, 5 and 17.
    const Bytes tag = Tag(4, 0, Cat({Frame(4, "TIT2", Utf8(kLongTitleUtf8)), Frame(4, "TPE1", Latin1("Artist")),
                                     Frame(4, "TDRC", Latin1("2021-05-17")), Frame(4, "TRCK", Latin1("7/9")),
                                     Frame(4, "TCON", Latin1("(8)"))}), 100);
    ReaderSession session(Cat({tag, SilentAudio()}));
    ASSERT_EQ(session.openResult, 0);
    EXPECT_EQ(session.attributes->Text("MediaTrackTitle"), kLongTitle);
    EXPECT_EQ(session.attributes->Text("MediaArtist"), u"Artist");
    EXPECT_EQ(session.attributes->Text("MediaGenre"), u"Jazz");
    EXPECT_EQ(session.attributes->Integer("MediaTrackNumber"), 7);
    int32_t month = 0, day = 0;
    EXPECT_EQ(ReleaseYear(session, &month, &day), 2021);
    EXPECT_EQ(month, 5);
    EXPECT_EQ(day, 17);
    // What the tag does not hold is not made up.
    EXPECT_FALSE(session.attributes->Has("MediaAlbum"));
    EXPECT_FALSE(session.attributes->Has("MediaComment"));
    // An equal count to that of the bare audio shows that the tag's bytes were not taken for
    // audio.
    EXPECT_EQ(session.FrameCount(), ReaderSession(SilentAudio()).FrameCount());
}

TEST(ID3v2Publishing, TakesTheID3v2ValueWhereBothTagsHaveOneAndTheID3v1OneElsewhere) {
    // Holds only a title and a track, so the artist, genre, comment and year have to come from the
    // ID3v1 tag at the end of the stream.
    const Bytes tag = Tag(3, 0, Cat({Frame(3, "TIT2", Utf8(kLongTitleUtf8)), Frame(3, "TRCK", Latin1("12"))}));
    // Title and track differ from those in the ID3v2 tag, 3 against 12, so the checks tell which
    // tag was used. Genre 17 is expected back as Rock.
    const Bytes v1 = ID3v1("Zaголовок cut at thirty", "Only in ID3v1", 3, 17);
    ReaderSession session(Cat({tag, SilentAudio(), v1}));
    ASSERT_EQ(session.openResult, 0);
    EXPECT_EQ(session.attributes->Text("MediaTrackTitle"), kLongTitle);
    EXPECT_EQ(session.attributes->Integer("MediaTrackNumber"), 12);
    EXPECT_EQ(session.attributes->Text("MediaArtist"), u"Only in ID3v1");
    EXPECT_EQ(session.attributes->Text("MediaGenre"), u"Rock");
    EXPECT_EQ(session.attributes->Text8("MediaComment"), "v1 comment");
    EXPECT_EQ(ReleaseYear(session), 1987);
    // The media attributes still come before the format.
    const auto keys = session.attributes->Keys();
    // Also fails when the title is missing, because its position is then the end of the keys.
    EXPECT_LT(std::find(keys.begin(), keys.end(), "MediaTrackTitle"), std::find(keys.begin(), keys.end(), "AudioSampleRate"));
}

// A damaged part must not cost the frames before it, and no damage may stop the audio from opening
// or shift its start.
TEST(ID3v2Publishing, OpensTheAudioWhateverTheTagHolds) {
    // This version 4 frame also works in the version 3 tag below, because the two versions write
    // sizes under 128 with the same bytes.
    const Bytes title = Frame(4, "TIT2", Latin1("Kept"));
    // The second frame's header is put together by hand so that it can claim 100000 bytes while
    // only a short text follows.
    Bytes sizeBeyondTheTag = Tag(4, 0, Cat({title, Ascii("TPE1"), Syncsafe(100000), {0, 0}, Latin1("x")}));
    Bytes badEncoding = Tag(4, 0, Cat({title, Frame(4, "TALB", Text(9, Ascii("???")))}));
    Bytes garbage = Tag(3, 0, Cat({title, Bytes(40, 0xEE)}));
    // The title is not published from this tag, but its length must still be honoured, as the
    // equal frame count shows.
    Bytes unknownVersion = Tag(5, 0, title);
    const struct {
        const char* name;
        Bytes tag;
        bool titleKept;
    } cases[] = {
        {"a frame size beyond the tag", sizeBeyondTheTag, true},
        {"an encoding that does not exist", badEncoding, true},
        {"bytes that are no frame", garbage, true},
        {"a version this reader does not know", unknownVersion, false},
    };
    const int64_t frameCount = ReaderSession(SilentAudio()).FrameCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderSession session(Cat({c.tag, SilentAudio()}));
        ASSERT_EQ(session.openResult, 0);
        EXPECT_EQ(session.FrameCount(), frameCount);
        EXPECT_EQ(session.attributes->Has("MediaTrackTitle"), c.titleKept);
    }
}

TEST(ID3v2Publishing, StartsTheAudioAfterAFooter) {
    Bytes tag = Tag(4, 0x10, Frame(4, "TIT2", Latin1("Footed")));
    // A footer repeats the ten header bytes with the identifier reversed to 3DI. The size in the
    // header does not include it, so the reader has to skip ten bytes more when flag 0x10 is set.
    Bytes footer(tag.begin(), tag.begin() + 10);
    footer[0] = '3', footer[1] = 'D', footer[2] = 'I';
    // Two bytes more make the 10 of a footer counted as audio change the duration by a millisecond.
    const Bytes audio = Cat({SilentAudio(), {0, 0}});
    ReaderSession session(Cat({tag, footer, audio}));
    ASSERT_EQ(session.openResult, 0);
    EXPECT_EQ(session.attributes->Text("MediaTrackTitle"), u"Footed");
    EXPECT_EQ(session.FrameCount(), ReaderSession(audio).FrameCount());
}

}  // namespace
