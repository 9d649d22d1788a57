// The objects behind the view and the dialog: which interfaces they answer on
// one count, and the editor's controller over its record.
#include <gtest/gtest.h>

#include <string>

#include "apphost/host_context.h"
#include "apphost/host_parameter.h"
#include "id3/id3_editor.h"
#include "id3/id3_tag.h"
#include "settings_host.h"

namespace {

using settings_test::SettingsHost;

// Release returns the count that is left, so adding a reference and dropping it again reads the
// count without changing it.
int32_t CountOf(IUnknownBase* object) {
    object->AddRef();
    return object->Release();
}

// Asks for each of the three interfaces from each of them, nine pairs in all. The count goes from
// 1 to 2 with the first answer and to 3 with the second, whichever pointer was asked, which shows
// that one object stands behind them.
TEST(EncoderSettingsObject, AnswersItsThreeInterfacesOnOneCountAndNotTheBase) {
    SettingsHost host;
    ASSERT_TRUE(host.Ready()) << host.Error();
    RefPtr<IEncoderSettings> settings = host.NewSettings();
    ASSERT_TRUE(settings);
    const InterfaceId answered[] = {kIEncoderSettingsId, kIViewFactoryId, kIParameterControllerId};
    for (const InterfaceId& from : answered) {
        void* first = nullptr;
        ASSERT_EQ(settings->QueryInterface(from, &first), kResultOk);
        auto* asked = static_cast<IUnknownBase*>(first);
        EXPECT_EQ(CountOf(settings.get()), 2);
        for (const InterfaceId& to : answered) {
            void* other = nullptr;
            ASSERT_EQ(asked->QueryInterface(to, &other), kResultOk);
            EXPECT_EQ(CountOf(settings.get()), 3) << "one count for all three";
            static_cast<IUnknownBase*>(other)->Release();
        }
        // Starts as a pointer that is not null, to prove that a refused query clears it and does
        // not merely leave it alone.
        void* base = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(asked->QueryInterface(kIUnknownBaseId, &base), kNoInterface);
        EXPECT_EQ(base, nullptr);
        asked->Release();
    }
    // Back to the test's own reference: the refused queries have added none.
    EXPECT_EQ(CountOf(settings.get()), 1);
}

class EditorControllerTest : public ::testing::Test {
protected:
    // Made anew for each test, so a service withdrawn in one does not affect the others.
    RefPtr<apphost::HostContext> context_ = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
};

TEST_F(EditorControllerTest, AnswersTheBaseAndTheControllerInterfaceOnly) {
    ID3Tag record(context_.get());
    // Held by a bare pointer so that the references can be counted by hand: one from construction,
    // one more for each answered query, given back at once. The final Release must therefore
    // return 0.
    auto* controller = new ID3EditorController(record);
    for (const InterfaceId& id : {kIUnknownBaseId, kIParameterControllerId}) {
        void* answer = nullptr;
        ASSERT_EQ(controller->QueryInterface(id, &answer), kResultOk);
        EXPECT_EQ(answer, static_cast<IParameterController*>(controller));
        controller->Release();
    }
    void* answer = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(controller->QueryInterface(kIEncoderSettingsId, &answer), kNoInterface);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(controller->Release(), 0);
}

TEST_F(EditorControllerTest, AParameterTheHostCannotMakeIsMissingAndTheRestWorks) {
    // Withdrawn before the controller is built, so that it has to manage without the genre's list
    // parameter from the start.
    context_->Provide(kListParameterClassId, nullptr);
    ID3Tag record(context_.get());
    record.SetGenre(8);
    auto controller = RefPtr<ID3EditorController>::Adopt(new ID3EditorController(record));
    IParameter* parameter = reinterpret_cast<IParameter*>(0x1);
    EXPECT_EQ(controller->FindParameter("genre", &parameter), kResultFalse);
    EXPECT_EQ(parameter, nullptr);
    for (const char* name : {"title", "artist", "album", "comment", "track", "year"})
        EXPECT_EQ(controller->FindParameter(name, &parameter), kResultOk) << name;
    ASSERT_EQ(controller->FindParameter("track", &parameter), kResultOk);
    // Setting the value notifies the controller, which copies it into the record. The genre stays
    // at 8, since no parameter is there to overwrite it.
    parameter->SetIntValue(12);
    EXPECT_EQ(record.Track(), 12);
    EXPECT_EQ(record.Genre(), 8);
}

TEST_F(EditorControllerTest, ChangesAreFoundByTagWhateverParameterIsReported) {
    ID3Tag record(context_.get());
    record.SetTrack(3);
    auto controller = RefPtr<ID3EditorController>::Adopt(new ID3EditorController(record));
    IParameter* track = nullptr;
    ASSERT_EQ(controller->FindParameter("track", &track), kResultOk);
    // False suppresses the notification, so parameter and record differ for the moment: 200
    // against 3.
    track->SetInt(200, false);  // quietly: only the report below carries it over
    EXPECT_EQ(record.Track(), 3);
    // With no parameter passed, the controller can only have used the tag to find its own track
    // parameter and read 200 from it.
    EXPECT_EQ(controller->ParameterChanged(nullptr, ID3EditorController::kTrackTag), kResultOk);
    EXPECT_EQ(record.Track(), 200);
    // Tags that belong to no parameter are answered with success and leave the track as it is.
    for (int32_t tag : {-1, 7, 1000}) EXPECT_EQ(controller->ParameterChanged(track, tag), kResultOk);
    EXPECT_EQ(record.Track(), 200);
}

TEST_F(EditorControllerTest, AGenreSelectionThatNamesNoGenreGives255) {
    ID3Tag record(context_.get());
    record.SetGenre(8);
    auto controller = RefPtr<ID3EditorController>::Adopt(new ID3EditorController(record));
    IParameter* genre = nullptr;
    ASSERT_EQ(controller->FindParameter("genre", &genre), kResultOk);
    // Gets from the interface to the host's own class, whose value text can be read directly.
    auto* host = apphost::HostParameter::From(genre);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->ValueText(), u"Jazz");
    // A text that matches no entry clears the selection, and the record then gets 255, the byte
    // for no genre, instead of keeping Jazz.
    genre->SetValueText(u"Polka Metal");  // no such entry: nothing selected
    EXPECT_EQ(record.Genre(), 255);
    genre->SetValueText(u"Acid");
    // The record takes the genre's ID3v1 number, 34 for Acid as 8 for Jazz, while the menu has an
    // order of its own.
    EXPECT_EQ(record.Genre(), 34);
}

}  // namespace
