// The tag editor as the user meets it: "Edit ID3 Tag" in the settings view
// opens the dialog from the module's own template; what is typed there is
// what the export receives.
#include <gtest/gtest.h>

#include <string>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/view_binding.h"
#include "apphost/view_html.h"
#include "host/media_date.h"
#include "id3/id3_editor.h"
#include "id3/id3_tag.h"
#include "settings_host.h"

namespace {

using settings_test::SettingsHost;

// Drives the editor through the settings view and judges the outcome by what the settings store
// for the export, not by looking into the tag record itself.
class EditorTest : public settings_test::SettingsFixture {
protected:
    // Loads the settings with a stereo source whose media attributes carry these values.
    void OpenWithTag(const char16_t* title, int64_t track, const char16_t* genre) {
        // Open makes the settings and the view, and the second load then adds the tag values to
        // the same object. The list repeats the channel count but leaves out the sample rate.
        Open({2, 44100.0});
        auto list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
        const AttributeValue channels = MakeIntegerAttribute(2);
        const AttributeValue titleValue = MakeText16Attribute(title);
        const AttributeValue trackValue = MakeIntegerAttribute(track);
        const AttributeValue genreValue = MakeText16Attribute(genre);
        list->SetValue("AudioChannels", &channels, 0);
        list->SetValue("MediaTrackTitle", &titleValue, 0);
        list->SetValue("MediaTrackNumber", &trackValue, 0);
        list->SetValue("MediaGenre", &genreValue, 0);
        ASSERT_EQ(settings_->LoadAttributes(list.get()), kResultOk);
    }

    // Presses "Edit ID3 Tag"; `act` runs while the dialog is open.
    void EditTag(const std::function<void(apphost::View&)>& act) {
        // The count is compared with its value before the press because a test may open the dialog
        // more than once on the same host.
        const int32_t before = host_.UI().DialogCount();
        host_.UI().SetDialogDriver(act);
        ASSERT_TRUE(view_->Press("id3tag"));
        // The driver often captures local variables of the test by reference, so it is taken out
        // as soon as the press is over.
        host_.UI().SetDialogDriver(nullptr);
        ASSERT_EQ(host_.UI().DialogCount(), before + 1) << "one dialog per press";
    }

    // Stores into a new list on each call, so the answer reflects the settings at that moment and
    // not an earlier export.
    std::optional<std::u16string> StoredText(const char* key) {
        return SettingsHost::Store(settings_.get())->Text(key);
    }
    std::optional<int64_t> StoredInteger(const char* key) { return SettingsHost::Store(settings_.get())->Integer(key); }
    // The release date travels as an object, not as a number, so the year has to be asked of its
    // fields interface. A missing interface or a year that cannot be read gives nullopt, which
    // matches no expected year.
    std::optional<int32_t> StoredYear() {
        auto list = SettingsHost::Store(settings_.get());
        auto fields = RefPtr<IMediaDateFields>::Query(list->Object("MediaReleaseDate"), kIMediaDateFieldsId);
        int32_t year = 0;
        if (!fields || fields->GetYear(&year) != kResultOk) return std::nullopt;
        return year;
    }
};

TEST_F(EditorTest, EditID3TagOpensTheDialogWithTheRecordsValues) {
    OpenWithTag(u"Old Title", 7, u"Blues");
    std::string title;
    // The control states are copied out while the dialog is open and checked after it has closed,
    // so no check has to reach into a closed dialog.
    std::optional<apphost::ControlState> titleEntry, track, genre, artist;
    EditTag([&](apphost::View& dialog) {
        title = dialog.Title();
        titleEntry = dialog.Find("text-entry", "title");
        artist = dialog.Find("text-entry", "artist");
        track = dialog.Find("value-box", "track");
        genre = dialog.Find("option-tree", "genre");
    });
    EXPECT_EQ(title, "Setup ID3 Tag");
    // A control that was not found leaves its optional empty; stopping here keeps the lines below
    // from dereferencing it.
    ASSERT_TRUE(titleEntry && artist && track && genre);
    EXPECT_EQ(titleEntry->value, "Old Title");
    EXPECT_EQ(titleEntry->title, "Title");
    EXPECT_EQ(artist->value, "");
    EXPECT_EQ(track->value, "7");
    EXPECT_EQ(genre->value, "Blues");
    ASSERT_EQ(genre->entries.size(), 148u);
    EXPECT_EQ(genre->entries.front(), "Acapella") << "the genre list in its own order";
    // The selection is an index into the entries as shown, so it has to lead to the same name as
    // the value does.
    EXPECT_EQ(genre->entries[genre->selection], "Blues");
}

// Types more than the record can hold: a title of 40 characters comes back as its first 30, and
// track 300 as 300 - 256 = 44. The other fields fit and have to arrive unchanged.
TEST_F(EditorTest, TypedValuesReachTheExportAsTheRecordKeepsThem) {
    OpenWithTag(u"Old Title", 7, u"Blues");
    const std::string fortyCharacters = "A title of forty characters, cut at 30!!";
    // Guards the test's own input: with a shorter text the cut at 30 would prove less or nothing.
    ASSERT_EQ(fortyCharacters.size(), 40u);
    EditTag([&](apphost::View& dialog) {
        EXPECT_TRUE(dialog.Type("title", fortyCharacters));
        EXPECT_TRUE(dialog.Type("artist", "Someone"));
        EXPECT_TRUE(dialog.Type("comment", "A comment"));
        EXPECT_TRUE(dialog.Type("track", "300"));
        EXPECT_TRUE(dialog.Type("year", "1999"));
        EXPECT_TRUE(dialog.PickMenuEntry("genre", "Jazz"));
    });
    // The text is plain ASCII, so widening it character by character gives the right UTF-16.
    const std::string thirty = fortyCharacters.substr(0, 30);
    EXPECT_EQ(StoredText("MediaTrackTitle"), std::u16string(thirty.begin(), thirty.end()));
    EXPECT_EQ(StoredText("MediaArtist"), u"Someone");
    EXPECT_EQ(StoredText("MediaComment"), u"A comment");
    EXPECT_EQ(StoredInteger("MediaTrackNumber"), 44) << "300 keeps its low 8 bits";
    EXPECT_EQ(StoredText("MediaGenre"), u"Jazz");
    EXPECT_EQ(StoredYear(), 1999);
}

// Unlike the track number, which wraps to its low 8 bits, the year is clamped: 123456 becomes
// 9999. A genre name that is not in the menu is refused and leaves the earlier genre as it was.
TEST_F(EditorTest, ValuesOutsideTheLimitsAreHeldAtThem) {
    OpenWithTag(u"", 7, u"Blues");
    EditTag([&](apphost::View& dialog) {
        EXPECT_TRUE(dialog.Type("track", "0"));
        EXPECT_TRUE(dialog.Type("year", "123456"));
        EXPECT_FALSE(dialog.PickMenuEntry("genre", "Not a genre"));
    });
    EXPECT_EQ(StoredInteger("MediaTrackNumber"), 0) << "0 means no track";
    EXPECT_EQ(StoredYear(), 9999);
    EXPECT_EQ(StoredText("MediaGenre"), u"Blues");
}

// The second dialog only reads. What it shows can come only from the values kept after the first
// one closed, because the source had no album and its genre was Blues.
TEST_F(EditorTest, OpeningAgainShowsWhatWasEnteredBefore) {
    OpenWithTag(u"Old Title", 7, u"Blues");
    EditTag([](apphost::View& dialog) {
        dialog.Type("album", "First Album");
        dialog.PickMenuEntry("genre", "Jazz");
    });
    std::optional<apphost::ControlState> album, genre;
    EditTag([&](apphost::View& dialog) {
        album = dialog.Find("text-entry", "album");
        genre = dialog.Find("option-tree", "genre");
    });
    ASSERT_TRUE(album && genre);
    EXPECT_EQ(album->value, "First Album");
    EXPECT_EQ(genre->value, "Jazz");
}

// With no entry to select, the menu has an empty value and index -1, and merely opening the dialog
// must not turn that into a real genre. The export then receives an empty genre text, not a
// missing one.
TEST_F(EditorTest, AGenreWithoutANameSelectsNothing) {
    OpenWithTag(u"", 1, u"No such genre");  // genre byte 255
    std::optional<apphost::ControlState> genre;
    EditTag([&](apphost::View& dialog) { genre = dialog.Find("option-tree", "genre"); });
    ASSERT_TRUE(genre);
    EXPECT_EQ(genre->value, "");
    EXPECT_EQ(genre->selection, -1);
    EXPECT_EQ(StoredText("MediaGenre"), u"");
}

// A push button reports a change both when pressed and when released. Only a report that finds the
// value at 1 may open the dialog.
TEST_F(EditorTest, ReleasingTheButtonOpensNothing) {
    Open({2, 44100.0});
    auto controller = RefPtr<IParameterController>::Query(settings_.get(), kIParameterControllerId);
    IParameter* button = nullptr;
    ASSERT_EQ(controller->FindParameter("id3tag", &button), kResultOk);
    const int32_t before = host_.UI().DialogCount();
    controller->ParameterChanged(button, 3);  // the button's value is 0
    EXPECT_EQ(host_.UI().DialogCount(), before);
    // Setting the value notifies the controller by itself, so this counts as a press. No driver is
    // installed, and the dialog is counted all the same.
    button->SetIntValue(1);
    EXPECT_EQ(host_.UI().DialogCount(), before + 1);
}

// In this test program the module's code runs from the program itself, whose
// file carries no UI descriptions: the editor then reports that it could not run.
TEST(OpenEditor, FailsWithoutHostContextUIServiceOrTemplate) {
    // Takes away one thing at a time: first there is no host context at all, then a context
    // without the UI service, then a complete context where only the dialog's template cannot be
    // found.
    ID3Tag orphan(nullptr);
    EXPECT_FALSE(OpenEditor(orphan));

    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    // Providing null for an id makes the context answer as if it had no such service.
    context->Provide(kIUIServiceId, nullptr);
    ID3Tag withoutUI(context.get());
    EXPECT_FALSE(OpenEditor(withoutUI));

    auto full = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    ID3Tag withoutTemplate(full.get());
    EXPECT_FALSE(OpenEditor(withoutTemplate));
    // A dialog that could not be built must not be counted as opened.
    EXPECT_EQ(apphost::SharedUIService(full.get())->DialogCount(), 0);
}

}  // namespace

namespace {

// A page keeps the editor open after the press: the user works in it later, through
// the same page binding, and what is typed still reaches the settings' record.
TEST_F(EditorTest, AnEditorKeptOpenTakesTheUsersActionsAfterThePress) {
    OpenWithTag(u"Before", 2, u"Rock");
    // The keeper takes over a reference to the dialog, so the press returns while the dialog stays
    // open. In the other tests the driver does its work during the press.
    RefPtr<apphost::View> kept;
    host_.UI().SetDialogKeeper([&](RefPtr<apphost::View> dialog) { kept = std::move(dialog); });
    ASSERT_TRUE(view_->Press("id3tag"));
    host_.UI().SetDialogKeeper(nullptr);
    ASSERT_TRUE(kept) << "the dialog stays with its keeper";

    // The rendered page has to carry the record's values, the template's placeholder and the
    // year's limits of 0 to 9999, since it is all a user of the page gets to see.
    const std::string html = apphost::RenderViewHtml(*kept.get(), "editor");
    for (const char* expected : {"data-title=\"Setup ID3 Tag\"", "value=\"Before\" placeholder=\"Enter Title\"",
                                 "<option selected>Rock</option>", "type=\"number\" step=\"1\" min=\"0\" max=\"9999\""})
        EXPECT_NE(html.find(expected), std::string::npos) << expected << " in " << html;
    EXPECT_EQ(apphost::ViewState(*kept.get())["parameters"]["genre"]["entries"].size(), 148u);

    // An action names the kind of control, the parameter and the new value. Both actions come
    // after the press has returned, so the dialog's controller and the record must still be alive
    // and connected.
    EXPECT_TRUE(apphost::ApplyUserAction(*kept.get(), {"text", "title", "After"}));
    EXPECT_TRUE(apphost::ApplyUserAction(*kept.get(), {"menu", "genre", "Jazz"}));
    // Read while the dialog is still open: each change reaches the record when it is made, without
    // waiting for the dialog to close.
    EXPECT_EQ(StoredText("MediaTrackTitle"), u"After");
    EXPECT_EQ(StoredText("MediaGenre"), u"Jazz");
    // Closed while the settings still exist, because the dialog works on their record.
    kept->Close();
}

}  // namespace
