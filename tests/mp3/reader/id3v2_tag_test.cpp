// What Open publishes of an ID3v2 tag, alone and beside an ID3v1 tag, on streams made in memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "apphost/host_object.h"
#include "apphost/media_date.h"
#include "apphost/memory_stream.h"
#include "base/identifiers.h"
#include "reader_session.h"
#include "tests/support/id3_test_support.h"
#include "tests/support/id3v2_builder.h"

namespace {

using namespace id3v2test;
using testreader::ReaderSession;

// Builds ID3v2 and ID3v1 tags in memory, puts them around silent audio, and checks which
// attributes Open publishes and where the audio starts. Where both tags hold a field the ID3v2
// value wins, ID3v1 fills the gaps, and SetLog, placed between reader and attribute list, shows
// that each key is set once. Damaged or unknown tags must still let the audio open. The long title
// exists as UTF-16 for comparing and as UTF-8 for the frame, so the two must change together.
const std::u16string kLongTitle = u"Заголовок длиннее тридцати байт, with Latin too";
const std::string kLongTitleUtf8 = "Заголовок длиннее тридцати байт, with Latin too";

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

// Returns -1 if the list holds no date or an object of another class, and then leaves month and
// day untouched.
int32_t ReleaseYear(const ReaderSession& session, int32_t* month = nullptr, int32_t* day = nullptr) {
    const auto* date =
        dynamic_cast<apphost::MediaDate*>(static_cast<IMediaDate*>(session.attributes->Object("MediaReleaseDate")));
    if (!date) return -1;
    if (month) *month = date->Month();
    if (day) *day = date->Day();
    return date->Year();
}

TEST(ID3v2Publishing, PublishesTheTagsTextsAtFullLength) {
    // Three of the values have to be parsed, not copied: the date splits into year, month and day,
    // "7/9" gives track 7, and "(8)" is the ID3v1 genre number for Jazz.
    const Bytes tag = Tag(
        4, 0,
        Cat({Frame(4, "TIT2", Utf8(kLongTitleUtf8)), Frame(4, "TPE1", Latin1("Artist")),
             Frame(4, "TDRC", Latin1("2021-05-17")), Frame(4, "TRCK", Latin1("7/9")), Frame(4, "TCON", Latin1("(8)"))}),
        100);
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
    // The tag's bytes must not count as audio, or the length derived from the stream would grow.
    EXPECT_EQ(session.FrameCount(), ReaderSession(SilentAudio()).FrameCount());
}

// Forwards to a list and notes the key of every value set, call by call.
class SetLog final : public apphost::HostObject<IAttributeList> {
public:
    explicit SetLog(IAttributeList* list) : HostObject(kIUnknownBaseId), list_(list) {}
    tresult GetValue(const char* key, AttributeValue* value) override { return list_->GetValue(key, value); }
    tresult SetValue(const char* key, const AttributeValue* value, int32_t reserved) override {
        // Noted before forwarding, so a value the list refuses is logged as well.
        keys_.emplace_back(key);
        return list_->SetValue(key, value, reserved);
    }
    const std::vector<std::string>& Keys() const { return keys_; }

private:
    // Not owned: the list has to outlive the log. In the test below the session is declared first
    // and so is destroyed last.
    IAttributeList* list_;
    std::vector<std::string> keys_;
};

// Listed in the order in which Open sets them, since the test compares whole sequences; a new or
// moved key in the reader has to be changed here too.
const std::vector<std::string> kFormatKeys = {"AudioSampleRate",  "AudioChannels",     "AudioSampleSize",
                                              "MediaFrameCount",  "AudioFrameSize",    "AudioByteOrder",
                                              "AudioFrameFormat", "AudioSampleFormat", "AudioInfo"};

// A host that keeps the first value of a key, or logs each, must see the final one: the tags are merged first.
TEST(ID3v2Publishing, SetsEachKeyOnceTheID3v2ValueWhereBothTagsHaveOne) {
    const Bytes tag = Tag(3, 0, Cat({Frame(3, "TIT2", Utf8(kLongTitleUtf8)), Frame(3, "TRCK", Latin1("12"))}));
    // Title and track differ from the ID3v2 ones, so the result shows which tag won; the artist is
    // here alone and shows the gap being filled.
    const Bytes v1 = ID3v1("Zaголовок cut at thirty", "Only in ID3v1", 3, 17);
    const std::vector<std::string> mediaKeys = {"MediaTrackTitle", "MediaArtist", "MediaAlbum",
                                                "MediaComment",    "MediaGenre",  "MediaReleaseDate",
                                                "MediaTrackNumber"};
    const struct {
        const char* name;
        Bytes file;
        std::vector<std::string> mediaKeys;
    } cases[] = {
        {"both tags", Cat({tag, SilentAudio(), v1}), mediaKeys},
        {"ID3v2 alone", Cat({tag, SilentAudio()}), {"MediaTrackTitle", "MediaTrackNumber"}},
        {"ID3v1 alone", Cat({SilentAudio(), v1}), mediaKeys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderSession session;
        // The reader gets the log in place of the session's list, but the values still arrive
        // there and can be checked below.
        auto log = RefPtr<SetLog>::Adopt(new SetLog(session.attributes.get()));
        auto stream = RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(c.file));
        ASSERT_EQ(session.reader->Open(stream.get(), log.get()), 0);
        std::vector<std::string> expected = c.mediaKeys;
        expected.insert(expected.end(), kFormatKeys.begin(), kFormatKeys.end());
        EXPECT_EQ(log->Keys(), expected);
        // Two media keys mark the case with ID3v2 alone, which has none of the ID3v1 values
        // checked below.
        if (c.mediaKeys.size() == 2) continue;
        // A file that starts with "ID3" has both tags here; one that starts with audio has ID3v1
        // alone.
        const bool id3v2 = c.file[0] == 'I';
        EXPECT_EQ(session.attributes->Text("MediaTrackTitle"), id3v2 ? kLongTitle : u"Zaголовок cut at thirty");
        EXPECT_EQ(session.attributes->Integer("MediaTrackNumber"), id3v2 ? 12 : 3);
        EXPECT_EQ(session.attributes->Text("MediaArtist"), u"Only in ID3v1");
        EXPECT_EQ(session.attributes->Text("MediaGenre"), u"Rock");
        EXPECT_EQ(session.attributes->Text8("MediaComment"), "v1 comment");
        EXPECT_EQ(ReleaseYear(session), 1987);
    }
}

TEST(ID3v2Publishing, OpensTheAudioWhateverTheTagHolds) {
    // Stands in front of the damage in each tag, so it shows that frames read before the bad part
    // are kept. It is so short that its size bytes are the same in versions 3 and 4, which differ
    // from 128 bytes on.
    const Bytes title = Frame(4, "TIT2", Latin1("Kept"));
    // The frame is put together by hand because its size field has to claim 100000 bytes where a
    // few follow.
    Bytes sizeBeyondTheTag = Tag(4, 0, Cat({title, Ascii("TPE1"), Syncsafe(100000), {0, 0}, Latin1("x")}));
    // Encoding byte 9 is outside the range ID3v2.4 defines, 0 to 3.
    Bytes badEncoding = Tag(4, 0, Cat({title, Frame(4, "TALB", Text(9, Ascii("???")))}));
    Bytes garbage = Tag(3, 0, Cat({title, Bytes(40, 0xEE)}));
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

// Some writers set the footer flag and write no footer: the audio then starts right after the tag.
TEST(ID3v2Publishing, StartsTheAudioAfterAFooterOnlyWhereThereIsOne) {
    // 0x10 is the footer flag of ID3v2.4.
    const Bytes tag = Tag(4, 0x10, Frame(4, "TIT2", Latin1("Footed")));
    // A footer repeats the ten header bytes but starts with "3DI" in place of "ID3".
    Bytes footer(tag.begin(), tag.begin() + 10);
    footer[0] = '3', footer[1] = 'D', footer[2] = 'I';
    // Two bytes more make 10 bytes taken from or added to the audio change the duration by a millisecond.
    const Bytes audio = Cat({SilentAudio(), {0, 0}});
    ReaderSession plain(audio);
    const std::vector<float> samples = plain.ReadAll();
    for (const bool withFooter : {true, false}) {
        SCOPED_TRACE(withFooter ? "a footer" : "the flag alone");
        ReaderSession session(withFooter ? Cat({tag, footer, audio}) : Cat({tag, audio}));
        ASSERT_EQ(session.openResult, 0);
        EXPECT_EQ(session.attributes->Text("MediaTrackTitle"), u"Footed");
        EXPECT_EQ(session.FrameCount(), plain.FrameCount());
        // Skipping ten bytes on the flag alone would cut into the first audio frame, and its
        // samples would be lost.
        EXPECT_EQ(session.ReadAll().size(), samples.size()) << "the first frame is decoded";
    }
}

}  // namespace
