/*
 * Checks the exchange between an ID3Tag and a host attribute list in both directions.
 * ToMediaAttributes turns the tag's fields into keyed values: texts keep their width, the genre
 * goes out as a name, and the year becomes a date object made through the tag's host context.
 * FromMediaAttributes looks up the same keys and overwrites the fields it finds; its result tells
 * whether something was taken, not whether the tag is unchanged. A tag built on a null context
 * still converts, but has no way to make the date. The last test joins both directions.
 */
#include "id3/media_attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/media_date.h"
#include "id3/id3_tag.h"
#include "tests/support/id3_test_support.h"

using apphost::AttributeList;

namespace {

// Adopt takes over the reference that new created, so the list starts with a count of one and goes
// away with its RefPtr.
RefPtr<AttributeList> NewList() { return RefPtr<AttributeList>::Adopt(new AttributeList()); }

void Set(AttributeList& list, const char* key, const AttributeValue& value) { list.SetValue(key, &value, 0); }

// A text held in the other width yields a marker that equals none of the expected texts, so a
// comparison through Wide or Narrow checks the width together with the content.
std::u16string Wide(TextValue& text) { return text.IsWide() ? std::u16string(text.GetText16()) : u"<8-bit>"; }
std::string Narrow(TextValue& text) { return text.IsWide() ? "<wide>" : std::string(text.GetText8()); }

TEST(ToMediaAttributes, PutsEveryFieldUnderItsKeyInTheWidthItIsHeld) {
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    context->Provide(kIPreferenceTextStoreId, nullptr);  // nothing remembered in either direction
    ID3Tag tag(context.get());
    tag.Title().Assign16(u"Café");
    tag.Artist().Assign8("Artist");
    // The lone byte E9 is not valid UTF-8. It must reach the list as the same byte, neither
    // decoded nor widened.
    tag.Comment().Assign8("Caf\xE9");
    tag.SetGenre(17);
    tag.SetYear(1999);
    // 255 is the largest track a byte can hold, and it has to arrive as the integer 255, not as a
    // negative number from a signed conversion.
    tag.SetTrack(255);
    auto list = NewList();
    EXPECT_TRUE(ToMediaAttributes(tag, list.get()));
    // The album was not set, yet its key is present: an empty text is still written. The
    // comparison also fixes the order in which the keys are stored.
    EXPECT_EQ(list->Keys(), (std::vector<std::string>{"MediaTrackTitle", "MediaArtist", "MediaAlbum", "MediaComment",
                                                      "MediaGenre", "MediaReleaseDate", "MediaTrackNumber"}));
    EXPECT_EQ(list->Type("MediaTrackTitle"), AttributeValue::kText16);
    EXPECT_EQ(list->Text("MediaTrackTitle"), u"Café");
    EXPECT_EQ(list->Text8("MediaArtist"), "Artist");
    EXPECT_EQ(list->Text8("MediaComment"), "Caf\xE9");
    EXPECT_EQ(list->Type("MediaAlbum"), AttributeValue::kText16) << "an empty default is wide";
    EXPECT_EQ(list->Text("MediaAlbum"), u"");
    EXPECT_EQ(list->Text("MediaGenre"), u"Rock");
    EXPECT_EQ(list->Integer("MediaTrackNumber"), 255);
    // The stored pointer is turned back into the interface first, and dynamic_cast then finds the
    // concrete class behind it. A null result ends the test before the date is used.
    auto* date = dynamic_cast<apphost::MediaDate*>(static_cast<IMediaDate*>(list->Object("MediaReleaseDate")));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->Year(), 1999);
    // The tag knows just a year, so the date stands at 1 January of it.
    EXPECT_EQ(date->Month(), 1);
    EXPECT_EQ(date->Day(), 1);
    EXPECT_EQ(date->RefCount(), 1) << "only the list holds the date";
}

// Two ways to have no date: a tag without a context, and a context that offers no date objects.
// Neither makes the conversion fail, and the other six keys are still written. Genre 200 has no
// name, so its key carries an empty text.
TEST(ToMediaAttributes, LeavesOutTheDateWithoutAHostAndNamesUnknownGenresEmpty) {
    ID3Tag tag(nullptr);
    tag.SetGenre(200);
    auto list = NewList();
    EXPECT_TRUE(ToMediaAttributes(tag, list.get()));
    EXPECT_FALSE(list->Has("MediaReleaseDate"));
    EXPECT_EQ(list->Keys().size(), 6u);
    EXPECT_EQ(list->Text("MediaGenre"), u"");

    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    context->Provide(kIMediaDateId, nullptr);
    ID3Tag hosted(context.get());
    auto another = NewList();
    ToMediaAttributes(hosted, another.get());
    EXPECT_FALSE(another->Has("MediaReleaseDate")) << "a host without date objects";
    // A null list counts as success in this direction, while FromMediaAttributes answers false for
    // one.
    EXPECT_TRUE(ToMediaAttributes(tag, nullptr));
}

TEST(ToMediaAttributes, PassesAReadTagOnWithDecodedTitleAnd8BitComment) {
    // The title bytes C3 AD are the UTF-8 form of í, so the title decodes to wide text. The
    // comment ends in a lone E9, which does not decode, and therefore stays 8-bit.
    auto stream = StreamEndingWith(MakeBlock({.title = "T\xC3\xADtulo", .comment = "Caf\xE9", .track = 2, .genre = 0}));
    ID3Tag tag(nullptr);
    auto list = NewList();
    ASSERT_TRUE(tag.ReadV1Tag(stream.get()));
    ASSERT_TRUE(ToMediaAttributes(tag, list.get()));
    EXPECT_EQ(list->Type("MediaTrackTitle"), AttributeValue::kText16);
    EXPECT_EQ(list->Text("MediaTrackTitle"), u"Título");
    EXPECT_EQ(list->Type("MediaComment"), AttributeValue::kText8);
    EXPECT_EQ(list->Text8("MediaComment"), "Caf\xE9");
    EXPECT_EQ(list->Type("MediaArtist"), AttributeValue::kText16) << "an empty field decodes to an empty wide text";
    EXPECT_EQ(list->Text("MediaGenre"), u"Blues");
    EXPECT_EQ(list->Integer("MediaTrackNumber"), 2);
}

TEST(FromMediaAttributes, TakesWhatIsPresentAndTellsWhetherAnythingWasTaken) {
    // The track and title are set beforehand so that a call which finds no keys can be seen to
    // leave them alone.
    ID3Tag tag(nullptr);
    tag.SetTrack(9);
    tag.Title().Assign16(u"kept");
    EXPECT_FALSE(FromMediaAttributes(tag, NewList().get())) << "nothing present";
    EXPECT_EQ(tag.Track(), 9);
    EXPECT_EQ(Wide(tag.Title()), u"kept");
    EXPECT_FALSE(FromMediaAttributes(tag, nullptr));

    // The integer is cut to its low byte: 300 - 256 = 44, and 256 gives 0. A value of another type
    // stores 0 and still counts as taken, so a present track key replaces the old track whatever
    // it holds.
    struct Case {
        const char* name;
        AttributeValue value;
        uint8_t track;
    } tracks[] = {
        {"integer", MakeIntegerAttribute(5), 5}, {"above 255", MakeIntegerAttribute(300), 44},
        {"256", MakeIntegerAttribute(256), 0},   {"a text, even of digits", MakeText8Attribute("7"), 0},
        {"a float", MakeFloatAttribute(3.0), 0},
    };
    for (const Case& c : tracks) {
        auto list = NewList();
        Set(*list.get(), "MediaTrackNumber", c.value);
        // Setting 9 again before each case proves that an expected 0 was written by the call and
        // is no leftover.
        tag.SetTrack(9);
        EXPECT_TRUE(FromMediaAttributes(tag, list.get())) << c.name;
        EXPECT_EQ(tag.Track(), c.track) << c.name;
    }
}

TEST(FromMediaAttributes, TakesTextsAsTextValuesDo) {
    struct Case {
        const char* name;
        AttributeValue value;
        bool taken;
        std::u16string wide;
        std::string narrow;  // expected 8-bit text when `wide` is empty and the value was taken
    } cases[] = {
        {"wide text", MakeText16Attribute(u"Título"), true, u"Título", ""},
        {"8-bit text stays 8-bit", MakeText8Attribute("Caf\xE9"), true, u"", "Caf\xE9"},
        {"integer", MakeIntegerAttribute(12), true, u"12", ""},
        {"float", MakeFloatAttribute(2.5), true, u"2.5", ""},
        {"object", MakeObjectAttribute(nullptr), false, u"", ""},
    };
    for (const Case& c : cases) {
        ID3Tag tag(nullptr);
        // The earlier title shows what a refused value does: the object is not taken, but the old
        // title is gone afterwards.
        tag.Title().Assign16(u"before");
        auto list = NewList();
        Set(*list.get(), "MediaTrackTitle", c.value);
        EXPECT_EQ(FromMediaAttributes(tag, list.get()), c.taken) << c.name;
        // The branches depend on their order. A refused value is settled first; after that an
        // empty `wide` means that 8-bit text is expected, as for "Caf\xE9".
        if (!c.taken) EXPECT_TRUE(tag.Title().IsEmpty()) << c.name;
        else if (!c.wide.empty()) EXPECT_EQ(Wide(tag.Title()), c.wide) << c.name;
        else EXPECT_EQ(Narrow(tag.Title()), c.narrow) << c.name;
    }
    // The flag follows the last text key: a comment that cannot be taken clears the title's success.
    ID3Tag tag(nullptr);
    auto list = NewList();
    Set(*list.get(), "MediaTrackTitle", MakeText16Attribute(u"fine"));
    Set(*list.get(), "MediaComment", MakeObjectAttribute(nullptr));
    // False does not mean that nothing changed: the title had already been stored when the comment
    // was refused.
    EXPECT_FALSE(FromMediaAttributes(tag, list.get()));
    EXPECT_EQ(Wide(tag.Title()), u"fine");
}

TEST(FromMediaAttributes, LooksUpGenreNamesIgnoringCase) {
    // A name that matches no genre, the empty one included, stores 255 and still counts as taken.
    // A misspelt genre thus replaces the old one.
    struct Case {
        AttributeValue value;
        uint8_t genre;
    } cases[] =
        {
            {MakeText16Attribute(u"rock"), 17},  {MakeText8Attribute("SYNTHPOP"), 147},
            {MakeText16Attribute(u"Rokc"), 255}, {MakeText16Attribute(u""), 255},
            {MakeIntegerAttribute(17), 255},  // taken as the text 17, which names no genre
        };
    for (const Case& c : cases) {
        ID3Tag tag(nullptr);
        auto list = NewList();
        Set(*list.get(), "MediaGenre", c.value);
        EXPECT_TRUE(FromMediaAttributes(tag, list.get()));
        EXPECT_EQ(tag.Genre(), c.genre);
    }
    ID3Tag tag(nullptr);
    // An object leaves the old genre in place, unlike a text field, which is emptied by one.
    tag.SetGenre(3);
    auto list = NewList();
    Set(*list.get(), "MediaGenre", MakeObjectAttribute(nullptr));
    EXPECT_FALSE(FromMediaAttributes(tag, list.get())) << "an object is no genre name";
    EXPECT_EQ(tag.Genre(), 3);
}

TEST(FromMediaAttributes, TakesTheYearOnlyFromADateObject) {
    // The test keeps the creation reference in a plain pointer, so it must release it itself at
    // the end.
    auto* date = new apphost::MediaDate();
    date->SetYear(1971);
    ID3Tag tag(nullptr);
    // The year 2000 differs from the 1971 on offer, so a text or a foreign object that was wrongly
    // accepted would show.
    tag.SetYear(2000);
    auto withText = NewList();
    Set(*withText.get(), "MediaReleaseDate", MakeText16Attribute(u"1971"));
    EXPECT_FALSE(FromMediaAttributes(tag, withText.get()));
    auto withList = NewList();  // an object without the date interfaces
    Set(*withList.get(), "MediaReleaseDate", MakeObjectAttribute(withText.get()));
    EXPECT_FALSE(FromMediaAttributes(tag, withList.get()));
    EXPECT_EQ(tag.Year(), 2000);

    auto withDate = NewList();
    Set(*withDate.get(), "MediaReleaseDate", MakeObjectAttribute(static_cast<IMediaDate*>(date)));
    EXPECT_TRUE(FromMediaAttributes(tag, withDate.get()));
    EXPECT_EQ(tag.Year(), 1971);
    // The creation reference is one and the list's is the second. A third would mean that reading
    // the year leaked what its interface query took.
    EXPECT_EQ(date->RefCount(), 2) << "ours and the list's: the lookup released its own";
    date->Release();
}

TEST(MediaAttributes, RoundTripThroughAList) {
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    context->Provide(kIPreferenceTextStoreId, nullptr);
    ID3Tag source(context.get());
    source.Title().Assign16(u"日本語");
    source.Album().Assign8("Album");
    source.SetYear(1985);
    source.SetGenre(78);
    source.SetTrack(3);
    auto list = NewList();
    ToMediaAttributes(source, list.get());
    // The copy has no context, which shows that reading needs no host: the date object already in
    // the list is enough.
    ID3Tag copy(nullptr);
    EXPECT_TRUE(FromMediaAttributes(copy, list.get()));
    EXPECT_EQ(Wide(copy.Title()), u"日本語");
    EXPECT_EQ(Narrow(copy.Album()), "Album");
    EXPECT_EQ(copy.Year(), 1985);
    // The number 78 travels as a genre name and is found again by that name, so the name table has
    // to agree in both directions.
    EXPECT_EQ(copy.Genre(), 78);
    EXPECT_EQ(copy.Track(), 3);
}

}  // namespace
