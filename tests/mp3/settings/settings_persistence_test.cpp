// What the settings hand to the export and what they remember for the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apphost/memory_stream.h"
#include "apphost/preference_store.h"
#include "settings_host.h"

namespace {

using settings_test::SettingsHost;
using Keys = std::vector<std::string>;

using SettingsPersistenceTest = settings_test::SettingsFixture;

// Compares the complete list of keys, so a missing, additional or moved entry fails, and then the
// values. Nothing is chosen by the user here, which makes these the defaults: 128 kbit/s, no tag,
// normal quality.
TEST_F(SettingsPersistenceTest, StoreAttributesWritesTheExportDescriptionInOrder) {
    const struct {
        int64_t channelCount;
        // Samples are 32 bits wide, so a frame takes 4 bytes per channel: 8 for stereo, 4 for
        // mono.
        int64_t frameByteCount;
    } cases[] = {{2, 8}, {1, 4}};
    for (const auto& c : cases) {
        Open({c.channelCount, 44100.0});
        auto list = SettingsHost::Store(settings_.get());
        ASSERT_TRUE(list);
        const Keys expected = {"AudioSampleRate",
                               "AudioChannels",
                               "AudioByteOrder",
                               "AudioFrameFormat",
                               "AudioSampleFormat",
                               "AudioFrameSize",
                               "AudioSampleSize",
                               "AudioBitRate",
                               "Add ID3v1 Tag",
                               "MediaTrackTitle",
                               "MediaArtist",
                               "MediaAlbum",
                               "MediaComment",
                               "MediaGenre",
                               "MediaReleaseDate",
                               "MediaTrackNumber",
                               "Harwendale MP3 HighQuality Mode",
                               "MP3 Export"};
        EXPECT_EQ(list->Keys(), expected);
        EXPECT_EQ(list->Float("AudioSampleRate"), 44100.0);
        EXPECT_EQ(list->Integer("AudioChannels"), c.channelCount);
        EXPECT_EQ(list->Integer("AudioByteOrder"), 0);
        EXPECT_EQ(list->Integer("AudioFrameFormat"), 0);
        EXPECT_EQ(list->Integer("AudioSampleFormat"), 2);
        EXPECT_EQ(list->Integer("AudioFrameSize"), c.frameByteCount);
        EXPECT_EQ(list->Integer("AudioSampleSize"), 32);
        EXPECT_EQ(list->Float("AudioBitRate"), 128000.0);
        EXPECT_EQ(list->Integer("Add ID3v1 Tag"), 0);
        EXPECT_EQ(list->Integer("Harwendale MP3 HighQuality Mode"), 0);
        EXPECT_EQ(list->Integer("MP3 Export"), 1);
    }
}

// The attribute is in bit/s and the slider in kbit/s, so 320000.0 has to select "320". Layer III
// has that bit rate only in MPEG-1, whose three sample rates are the ones the menu offers.
TEST_F(SettingsPersistenceTest, AStoredBitRateComesBackSelected) {
    Open({2, 48000.0, 320000.0});
    EXPECT_EQ(view_->Find("slider", "bitrate")->value, "320");
    const auto menu = view_->Find("optmenu", "samplerate");
    EXPECT_EQ(menu->entries, (std::vector<std::string>{"32.000 kHz", "44.100 kHz", "48.000 kHz"}));
    EXPECT_EQ(menu->value, "48.000 kHz") << "the source rate is offered";
}

TEST_F(SettingsPersistenceTest, TheNextSettingsObjectShowsTheLastChoices) {
    Open({1, 44100.0});
    ASSERT_TRUE(MoveBitRateTo(48));
    ASSERT_TRUE(view_->PickMenuEntry("samplerate", "24.000 kHz"));
    ASSERT_TRUE(view_->Tick("addtag", true));
    // View and settings are both let go before the store is read, so the entries belong to a
    // session that has ended.
    view_.Reset();
    settings_.Reset();

    using Entry = apphost::PreferenceStore::Entry;
    std::vector<std::string> remembered;
    // The store may hold other sections, so only the encoder settings' entries count. They are
    // expected in alphabetical order.
    for (const Entry& entry : host_.Context().Preferences().Entries())
        if (entry.section == "MP3EncoderSettings") remembered.push_back(entry.key);
    // Each parameter is remembered, even the label, the button and the version texts. Which of
    // them are taken back is a separate matter, covered by the tests further down.
    EXPECT_EQ(remembered, (Keys{"addtag", "bitrate", "bitratelabel", "decversion", "encversion", "highquality",
                                "id3tag", "invalidinput", "samplerate"}));

    // Made by hand and not with Open, which would empty the preferences this test depends on.
    settings_ = host_.NewSettings();
    view_ = SettingsHost::ViewOf(settings_.get());
    ASSERT_TRUE(view_);
    EXPECT_EQ(view_->Find("slider", "bitrate")->value, "48") << "before the source is known";
    EXPECT_EQ(view_->Find("checkbox", "addtag")->value, "1");
    ASSERT_EQ(SettingsHost::Load(settings_.get(), {1, 44100.0}), kResultOk);
    // The source runs at 44100 Hz, yet the remembered 24 kHz wins, because the source's list
    // describes the audio and makes no choice of its own.
    EXPECT_EQ(view_->Find("optmenu", "samplerate")->value, "24.000 kHz");
    auto list = SettingsHost::Store(settings_.get());
    EXPECT_EQ(list->Float("AudioSampleRate"), 24000.0);
    EXPECT_EQ(list->Float("AudioBitRate"), 48000.0);
    EXPECT_EQ(list->Integer("Add ID3v1 Tag"), 1);
}

// The real text is read first, then a false one is put in the store. A new object has to show the
// real one, or a module update would go on displaying the old version.
TEST_F(SettingsPersistenceTest, VersionTextsAreNeverTakenFromTheStore) {
    Open({2, 44100.0});
    const std::string encoder = SettingsHost::ParameterText(settings_.get(), "encversion");
    view_.Reset();
    settings_.Reset();
    // Written after the old object is gone, so that nothing from its session can replace the false
    // text.
    host_.Context().Preferences().WriteText("MP3EncoderSettings", "encversion", u"Encoder Version : stale");
    settings_ = host_.NewSettings();
    EXPECT_EQ(SettingsHost::ParameterText(settings_.get(), "encversion"), encoder);
}

// The store keeps values but no enabled state, so the disabled menu has to be worked out again
// from the restored checkbox.
TEST_F(SettingsPersistenceTest, HighQualityComesBackWithTheMenuDisabled) {
    Open({2, 44100.0});
    ASSERT_TRUE(view_->Tick("highquality", true));
    view_.Reset();
    settings_.Reset();

    settings_ = host_.NewSettings();
    view_ = SettingsHost::ViewOf(settings_.get());
    ASSERT_TRUE(view_);
    EXPECT_EQ(view_->Find("checkbox", "highquality")->value, "1");
    // Checked before and after the source is loaded, because loading fills the menu again and must
    // not enable it on the way.
    EXPECT_FALSE(view_->Find("optmenu", "samplerate")->enabled);
    ASSERT_EQ(SettingsHost::Load(settings_.get(), {2, 44100.0}), kResultOk);
    EXPECT_FALSE(view_->Find("optmenu", "samplerate")->enabled);
    EXPECT_EQ(view_->Find("optmenu", "samplerate")->value, "44.100 kHz");
}

// The attribute list carries only two choices and no description of the audio. Its 0 replaces the
// tick just made, and its 1 for high quality must disable the menu just as a click would.
TEST_F(SettingsPersistenceTest, ChoicesInTheAttributeListWinOverRememberedOnes) {
    Open({2, 44100.0});
    ASSERT_TRUE(view_->Tick("addtag", true));
    auto list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    const AttributeValue off = MakeIntegerAttribute(0);
    const AttributeValue on = MakeIntegerAttribute(1);
    list->SetValue("Add ID3v1 Tag", &off, 0);
    list->SetValue("Harwendale MP3 HighQuality Mode", &on, 0);
    EXPECT_EQ(settings_->LoadAttributes(list.get()), kResultOk);
    EXPECT_EQ(view_->Find("checkbox", "addtag")->value, "0");
    EXPECT_EQ(view_->Find("checkbox", "highquality")->value, "1");
    EXPECT_FALSE(view_->Find("optmenu", "samplerate")->enabled);
}

// A host that cannot make list parameters: the controls bound to them are missing, the rest works.
TEST_F(SettingsPersistenceTest, WithoutListParametersOnlyThePcmDescriptionIsStored) {
    // Withdrawn before the settings are made, so the bit rate and sample rate lists never come
    // into being.
    host_.Context().Provide(kListParameterClassId, nullptr);
    settings_ = host_.NewSettings();
    EXPECT_EQ(SettingsHost::Load(settings_.get(), {2, 44100.0}), kResultOk);
    auto list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    // Called directly because the Store helper returns null for kResultFalse, and the incomplete
    // list is what this test looks at.
    EXPECT_EQ(settings_->StoreAttributes(list.get()), kResultFalse);
    // These are the first seven of the eighteen keys in a complete description. The list stops
    // where the bit rate would follow.
    EXPECT_EQ(list->Keys(), (Keys{"AudioSampleRate", "AudioChannels", "AudioByteOrder", "AudioFrameFormat",
                                  "AudioSampleFormat", "AudioFrameSize", "AudioSampleSize"}));

    view_ = SettingsHost::ViewOf(settings_.get());
    ASSERT_TRUE(view_);
    // The slider is still found in the view but has no parameter behind it, so moving it fails,
    // while the checkbox keeps working.
    EXPECT_FALSE(view_->Find("slider", "bitrate")->bound);
    EXPECT_FALSE(view_->MoveSlider("bitrate", 0));
    EXPECT_TRUE(view_->Tick("addtag", true));
}

// A choice remembered from an export with another channel count (or a text that is no bit rate) gives way
// to the nearest bit rate the new source offers, so the export that follows can be made.
TEST_F(SettingsPersistenceTest, ARememberedBitRateNotOfferedNowBecomesTheNearestOffered) {
    // With two channels the lowest rate offered is 16, so 8 and 7 rise to it; with one channel 8
    // is offered and stays. 130 goes to 128, 999 falls to the highest, 320, and 18 is kept as it
    // is. A text without a number, or an empty one, ends at the lowest rate, as a 0 would.
    const struct {
        const char16_t* remembered;
        int64_t channelCount;
        const char* chosen;
    } cases[] = {
        {u"8", 2, "16"},    {u"abc", 2, "16"}, {u"7", 2, "16"}, {u"", 2, "16"},   {u"999", 2, "320"},
        {u"130", 2, "128"}, {u"18", 2, "18"},  {u"8", 1, "8"},  {u"abc", 1, "8"}, {u"320", 1, "320"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.remembered, c.remembered + std::char_traits<char16_t>::length(c.remembered)) +
                     " with " + std::to_string(c.channelCount) + " channels");
        view_.Reset();
        settings_.Reset();
        // Replaces the whole store with this single entry, so nothing from the case before
        // remains.
        host_.Context().Preferences().Replace({{"MP3EncoderSettings", "bitrate", std::u16string(c.remembered)}});
        settings_ = host_.NewSettings();
        ASSERT_TRUE(settings_);
        // The channel count arrives only here, and with it the set of bit rates the remembered one
        // has to fit.
        ASSERT_EQ(SettingsHost::Load(settings_.get(), {c.channelCount, 44100.0}), kResultOk);
        view_ = SettingsHost::ViewOf(settings_.get());
        ASSERT_TRUE(view_);
        EXPECT_EQ(view_->Find("slider", "bitrate")->value, c.chosen);
        // A bit rate that is not offered could leave the menu without a sample rate, and the
        // export without a usable format.
        EXPECT_FALSE(view_->Find("optmenu", "samplerate")->entries.empty());
        auto list = SettingsHost::Store(settings_.get());
        // The slider's text is in kbit/s and the attribute in bit/s: "16" has to be stored as
        // 16000.0.
        EXPECT_EQ(list->Float("AudioBitRate"), std::stod(c.chosen) * 1000.0);
        auto writer = host_.NewWriter();
        auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
        // Opening is enough to learn whether the writer accepts the combination, so no audio is
        // written before Close.
        EXPECT_EQ(writer->Open(stream.get(), list.get()), kResultOk) << "the export can be made";
        writer->Close();
    }
}

}  // namespace

namespace {

// The error describes the source of its session; a new object for another source must not inherit it.
TEST_F(SettingsPersistenceTest, ASurroundSessionLeavesNoErrorForTheNextSource) {
    // Six channels are more than the encoder takes. Open does not check the result of the load, so
    // the test goes on with the error flag set.
    Open({6, 48000.0});
    ASSERT_EQ(SettingsHost::ParameterText(settings_.get(), "invalidinput"), "1");
    view_.Reset();
    settings_.Reset();
    // Makes sure that the store really holds the flag; without it the checks below would pass even
    // if the new object took the value over.
    int32_t stored = 0;
    ASSERT_TRUE(host_.Context().Preferences().ReadInt("MP3EncoderSettings", "invalidinput", &stored));
    ASSERT_EQ(stored, 1) << "the store still holds the last session's value";

    // Made without Open, which would clear the stored flag.
    settings_ = host_.NewSettings();
    EXPECT_EQ(SettingsHost::ParameterText(settings_.get(), "invalidinput"), "0") << "before the source is known";
    ASSERT_EQ(SettingsHost::Load(settings_.get(), {2, 44100.0}), kResultOk);
    EXPECT_EQ(SettingsHost::ParameterText(settings_.get(), "invalidinput"), "0");
    // The flag follows each load on the same object: 0 after the stereo source, 1 again after six
    // channels, where the load also reports kResultFalse.
    ASSERT_EQ(SettingsHost::Load(settings_.get(), {6, 44100.0}), kResultFalse);
    EXPECT_EQ(SettingsHost::ParameterText(settings_.get(), "invalidinput"), "1");
}

}  // namespace
