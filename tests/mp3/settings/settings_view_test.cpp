// The export settings as the user meets them: the view that the host builds
// from the module's own template, what it offers and how it reacts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apphost/view_binding.h"
#include "settings_host.h"

namespace {

using settings_test::SettingsHost;
using settings_test::Source;
using Texts = std::vector<std::string>;

// Must equal the title of the error control letter for letter. Two tests merely check that this
// text is absent, and they would pass unnoticed with a stale wording; the equality check on the
// lone control of a six-channel source is what ties it to the template.
constexpr const char* kInvalidInputText = "Invalid input. MP3 only supports mono and stereo channels.";

using SettingsViewTest = settings_test::SettingsFixture;

// Drops the first entries of the 19-step table: 0 keeps the whole list for mono, 1 starts at 16
// kbit/s for stereo. An index above 19 would run past the end.
Texts BitRateLabels(size_t first) {
    const Texts all = {"8",  "16", "18",  "20",  "24",  "32",  "40",  "48",  "56", "64",
                       "80", "96", "112", "128", "160", "192", "224", "256", "320"};
    return Texts(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
}

// The choice of 128 sits at index 13 of the mono list and at index 12 of the stereo list, so a
// default kept as a bare index would fail one of the two cases.
TEST_F(SettingsViewTest, TheSliderOffersTheBitRatesOfTheChannelCount) {
    const struct {
        int64_t channelCount;
        Texts offered;
    } cases[] = {{1, BitRateLabels(0)}, {2, BitRateLabels(1)}};
    for (const auto& c : cases) {
        Open({c.channelCount, 44100.0});
        const auto slider = view_->Find("slider", "bitrate");
        // ASSERT leaves the whole test, not just this case, before an absent control is
        // dereferenced.
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->entries, c.offered) << c.channelCount << " channels";
        EXPECT_EQ(slider->value, "128");
        const auto valueBox = view_->Find("valuebox", "bitrate");
        ASSERT_TRUE(valueBox);
        EXPECT_EQ(valueBox->value, "128") << "the value box shows the slider's choice";
    }
}

TEST_F(SettingsViewTest, TheViewShowsEveryControlOfTheTemplate) {
    Open({2, 44100.0});
    const std::string shown = view_->Render();
    for (const char* text : {"Bit Rate", "kBit", "Sample Rate", "High Quality Mode", "Insert ID3 Tag", "Edit ID3 Tag"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << " in\n" << shown;
    EXPECT_EQ(shown.find(kInvalidInputText), std::string::npos);
    // Controls with an empty name are passed over; a named one must be bound, and the message
    // gives its element and name when it is not.
    for (const auto& state : view_->ShownControls()) {
        if (!state.name.empty()) {
            EXPECT_TRUE(state.bound) << state.element << " " << state.name;
        }
    }
}

// The menu after the user moves the slider: the rates of the new bit rate, with
// the previous choice kept when offered and high quality forcing the default.
TEST_F(SettingsViewTest, MovingTheBitRateRefillsTheSampleRateMenu) {
    // Two pairs of rows show the rule. At 80 kbit/s stereo a previous 32.000 kHz is offered and
    // stays, while 44.100 kHz is not and falls to 24.000 kHz. At 48 kbit/s mono 32.000 kHz stays
    // too, but with high quality on it gives way to 24.000 kHz. The forced rate also depends on
    // source and channels: at 320 kbit/s and 48000 Hz stereo gets 48.000 kHz, mono 44.100 kHz.
    const struct {
        int64_t channelCount;
        double sourceRate;
        const char* chosenBefore;  // picked at 128 kbit/s
        bool highQuality;
        int32_t kilobitsPerSecond;
        Texts offered;
        std::string selected;
    } cases[] = {
        {2, 48000.0, "48.000 kHz", false, 320, {"32.000 kHz", "44.100 kHz", "48.000 kHz"}, "48.000 kHz"},
        {2, 48000.0, "32.000 kHz", true, 320, {"32.000 kHz", "44.100 kHz", "48.000 kHz"}, "48.000 kHz"},
        {2, 44100.0, "32.000 kHz", true, 320, {"32.000 kHz", "44.100 kHz", "48.000 kHz"}, "44.100 kHz"},
        {2, 44100.0, "48.000 kHz", false, 96, {"32.000 kHz", "44.100 kHz"}, "32.000 kHz"},
        {2, 44100.0, "32.000 kHz", false, 96, {"32.000 kHz", "44.100 kHz"}, "32.000 kHz"},
        {2, 44100.0, "44.100 kHz", false, 56, {"22.050 kHz", "24.000 kHz"}, "22.050 kHz"},
        {2, 44100.0, "44.100 kHz", false, 64, {"22.050 kHz", "24.000 kHz"}, "24.000 kHz"},
        {2, 44100.0, "44.100 kHz", false, 80, {"22.050 kHz", "24.000 kHz", "32.000 kHz"}, "24.000 kHz"},
        {2, 44100.0, "32.000 kHz", false, 80, {"22.050 kHz", "24.000 kHz", "32.000 kHz"}, "32.000 kHz"},
        {2, 44100.0, "44.100 kHz", false, 40, {"16.000 kHz", "22.050 kHz", "24.000 kHz"}, "16.000 kHz"},
        {2, 44100.0, "44.100 kHz", false, 20, {"8.000 kHz", "11.025 kHz", "12.000 kHz"}, "11.025 kHz"},
        {2, 44100.0, "44.100 kHz", false, 16, {"8.000 kHz", "11.025 kHz", "12.000 kHz"}, "8.000 kHz"},
        {1, 44100.0, "44.100 kHz", false, 8, {"8.000 kHz", "11.025 kHz"}, "8.000 kHz"},
        {1, 44100.0, "44.100 kHz", false, 18, {"11.025 kHz", "12.000 kHz", "16.000 kHz"}, "12.000 kHz"},
        {1, 44100.0, "44.100 kHz", false, 32, {"16.000 kHz", "22.050 kHz", "24.000 kHz"}, "22.050 kHz"},
        {1, 44100.0, "32.000 kHz", false, 48, {"22.050 kHz", "24.000 kHz", "32.000 kHz"}, "32.000 kHz"},
        {1, 44100.0, "32.000 kHz", true, 48, {"22.050 kHz", "24.000 kHz", "32.000 kHz"}, "24.000 kHz"},
        {1, 44100.0, "48.000 kHz", false, 320, {"32.000 kHz", "44.100 kHz", "48.000 kHz"}, "48.000 kHz"},
        {1, 48000.0, "32.000 kHz", true, 320, {"32.000 kHz", "44.100 kHz", "48.000 kHz"}, "44.100 kHz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channelCount) + " channels, " + std::to_string(c.kilobitsPerSecond) +
                     " kbit/s, chosen " + c.chosenBefore + (c.highQuality ? ", high quality" : ""));
        Open({c.channelCount, c.sourceRate});
        // The pick has to come before the tick, because high quality disables the menu and a
        // disabled menu refuses a choice. It also has to come before the slider moves, since
        // chosenBefore need not be on the new list.
        ASSERT_TRUE(view_->PickMenuEntry("samplerate", c.chosenBefore));
        if (c.highQuality) {
            ASSERT_TRUE(view_->Tick("highquality", true));
        }
        ASSERT_TRUE(MoveBitRateTo(c.kilobitsPerSecond));

        const auto menu = view_->Find("optmenu", "samplerate");
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->entries, c.offered);
        EXPECT_EQ(menu->value, c.selected);
        EXPECT_EQ(menu->enabled, !c.highQuality);
        // The export takes the rate that the menu shows.
        const std::string kilohertz = c.selected.substr(0, c.selected.find(' '));
        // The label up to the blank is the rate in kilohertz: "11.025 kHz" gives 11.025 and then
        // 11025.0, compared exactly with the stored value in hertz.
        EXPECT_EQ(Stored("AudioSampleRate"), std::stod(kilohertz) * 1000.0);
        // The slider counts in kbit/s, the stored attribute in bit/s: 96 on the slider is 96000.0
        // in the store.
        EXPECT_EQ(Stored("AudioBitRate"), c.kilobitsPerSecond * 1000.0);
    }
}

// By quality or average the bit rate does not decide the rate: every rate is offered, the source's kept, and
// high quality forces none.
TEST_F(SettingsViewTest, ByQualityOrAverageEveryRateIsOfferedAndTheSourcesKept) {
    const Texts every = {"8.000 kHz",  "11.025 kHz", "12.000 kHz", "16.000 kHz", "22.050 kHz",
                         "24.000 kHz", "32.000 kHz", "44.100 kHz", "48.000 kHz"};
    // A source rate that the menu lacks falls to the highest entry not above it: 96000 Hz selects
    // 48.000 kHz, and 30000 Hz selects 24.000 kHz although 32.000 kHz is nearer. Mode 1 is by
    // quality, mode 2 by average.
    const struct {
        int64_t channelCount;
        double sourceRate;
        int64_t mode;
        int32_t kilobitsPerSecond;
        bool highQuality;
        std::string selected;
    } cases[] = {
        {2, 44100.0, 1, 64, false, "44.100 kHz"}, {1, 48000.0, 2, 8, false, "48.000 kHz"},
        {2, 11025.0, 1, 320, true, "11.025 kHz"}, {2, 96000.0, 1, 128, false, "48.000 kHz"},
        {1, 30000.0, 2, 32, true, "24.000 kHz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channelCount) + " channels at " + std::to_string(c.sourceRate) + ", mode " +
                     std::to_string(c.mode));
        Open(Source(c.channelCount, c.sourceRate, std::nullopt, c.mode));
        if (c.highQuality) {
            ASSERT_TRUE(view_->Tick("highquality", true));
        }
        // Moving the slider must not refill the menu here. At 8 kbit/s a mono source at a fixed
        // bit rate is offered two rates; by average it still gets all nine.
        ASSERT_TRUE(MoveBitRateTo(c.kilobitsPerSecond));
        const auto menu = view_->Find("optmenu", "samplerate");
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->entries, every);
        EXPECT_EQ(menu->value, c.selected);
        EXPECT_TRUE(menu->enabled);
        // The pick has to succeed in the high quality rows as well, where a fixed bit rate would
        // have locked the menu.
        ASSERT_TRUE(view_->PickMenuEntry("samplerate", "16.000 kHz"));
        EXPECT_EQ(Stored("AudioSampleRate"), 16000.0);
    }
    // The fixed bit rate, and a mode the writer refuses, offer what the bit rate always offered.
    for (const int64_t mode : {0, 5}) {
        // Mode 5 must fall back to the list of mode 0, the three rates that go with a stereo
        // source at the initial 128 kbit/s.
        Open(Source(2, 44100.0, std::nullopt, mode));
        EXPECT_EQ(view_->Find("optmenu", "samplerate")->entries, Texts({"32.000 kHz", "44.100 kHz", "48.000 kHz"}))
            << "mode " << mode;
    }
}

TEST_F(SettingsViewTest, HighQualityDisablesTheMenuAndSelectsTheDefaultRate) {
    Open({2, 44100.0});
    // A choice other than the default comes first, so that 44.100 kHz after the tick can come from
    // high quality alone and not from an untouched menu.
    ASSERT_TRUE(view_->PickMenuEntry("samplerate", "32.000 kHz"));
    ASSERT_TRUE(view_->Tick("highquality", true));
    auto menu = view_->Find("optmenu", "samplerate");
    EXPECT_FALSE(menu->enabled);
    EXPECT_EQ(menu->value, "44.100 kHz");
    // Pins the rendered form too: the selection, the entries in braces and the disabled mark
    // behind them.
    EXPECT_NE(view_->Render().find("44.100 kHz v {32.000 kHz | 44.100 kHz | 48.000 kHz} (disabled)"), std::string::npos)
        << view_->Render();
    EXPECT_FALSE(view_->PickMenuEntry("samplerate", "48.000 kHz")) << "a disabled menu takes no choice";
    // The refused pick must leave no trace in what is stored.
    EXPECT_EQ(Stored("AudioSampleRate"), 44100.0);
    // The tick is stored as the integer 1 under this exact key, so a change to the key breaks the
    // lookup here.
    EXPECT_EQ(SettingsHost::Store(settings_.get())->Integer("Harwendale MP3 HighQuality Mode"), 1);

    ASSERT_TRUE(view_->Tick("highquality", false));
    // Fetched again after the tick, so the checks do not depend on whether the earlier result
    // follows the view.
    menu = view_->Find("optmenu", "samplerate");
    EXPECT_TRUE(menu->enabled);
    // The 32.000 kHz chosen before the tick is not brought back: the forced rate has replaced it
    // for good.
    EXPECT_EQ(menu->value, "44.100 kHz") << "switching it off keeps the selection";
    EXPECT_TRUE(view_->PickMenuEntry("samplerate", "48.000 kHz"));
    EXPECT_EQ(Stored("AudioSampleRate"), 48000.0);
}

TEST_F(SettingsViewTest, ChannelCountsOtherThanMonoAndStereoShowOnlyTheError) {
    // Built step by step instead of through Open, because Load has to answer kResultFalse here and
    // the view must come into being regardless.
    settings_ = host_.NewSettings();
    EXPECT_EQ(SettingsHost::Load(settings_.get(), {6, 48000.0}), kResultFalse);
    view_ = SettingsHost::ViewOf(settings_.get());
    ASSERT_TRUE(view_) << "the view is made all the same";
    const auto shown = view_->ShownControls();
    // ASSERT guards the index below: with an empty list shown[0] would be out of bounds.
    ASSERT_EQ(shown.size(), 1u) << view_->Render();
    EXPECT_EQ(shown[0].title, kInvalidInputText);
    EXPECT_FALSE(view_->MoveSlider("bitrate", 0)) << "no control to act on";

    // The same settings object recovers with the next valid source: the error goes and the mono
    // list of 19 entries is back in the view made before.
    EXPECT_EQ(SettingsHost::Load(settings_.get(), {1, 48000.0}), kResultOk);
    EXPECT_FALSE(view_->ShowsText(kInvalidInputText));
    EXPECT_EQ(view_->Find("slider", "bitrate")->entries.size(), 19u) << "the same view shows the controls again";
}

// A refused load between two mono ones must leave the slider neither empty nor on the stereo list,
// which would lack the 8 kbit/s entry.
TEST_F(SettingsViewTest, SurroundSourceKeepsTheLastBitRatesOffered) {
    Open({1, 44100.0});
    EXPECT_EQ(SettingsHost::Load(settings_.get(), {6, 44100.0}), kResultFalse);
    EXPECT_EQ(SettingsHost::Load(settings_.get(), {1, 44100.0}), kResultOk);
    EXPECT_EQ(view_->Find("slider", "bitrate")->entries, BitRateLabels(0));
}

TEST_F(SettingsViewTest, AChannelCountThatIsNotAnIntegerCountsAsZero) {
    settings_ = host_.NewSettings();
    auto list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    // As an integer 2 would be a valid stereo count, so the type alone can cause the refusal. The
    // value is not converted: it reads as 0, which is neither mono nor stereo.
    const AttributeValue channels = MakeFloatAttribute(2.0);
    list->SetValue("AudioChannels", &channels, 0);
    EXPECT_EQ(settings_->LoadAttributes(list.get()), kResultFalse);
    EXPECT_EQ(SettingsHost::Store(settings_.get())->Integer("AudioChannels"), 0);
}

// A bit rate typed into the value box is read as the nearest offered rate below it.
TEST_F(SettingsViewTest, TypedBitRatesAreReadAsTheTableEntryAtOrBelow) {
    // Between two entries the lower one counts (130 gives 128, 19 gives 18), above the table the
    // last (400 gives 320), below it the first (5 gives 8). The lookup covers the whole table even
    // for stereo, so 8 and 0 store 8000 there, a bit rate for which the sample rate menu comes out
    // empty.
    const struct {
        int64_t channelCount;
        const char* typed;
        double storedBitRate;
        size_t ratesOffered;
    } cases[] = {
        {2, "130", 128000.0, 3}, {2, "400", 320000.0, 3}, {1, "5", 8000.0, 2},   {1, "7", 8000.0, 2},
        {2, "8", 8000.0, 0},     {2, "0", 8000.0, 0},     {2, "19", 18000.0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed ") + c.typed);
        Open({c.channelCount, 44100.0});
        ASSERT_TRUE(view_->Type("bitrate", c.typed));
        EXPECT_EQ(Stored("AudioBitRate"), c.storedBitRate);
        EXPECT_EQ(view_->Find("optmenu", "samplerate")->entries.size(), c.ratesOffered);
    }
}

TEST_F(SettingsViewTest, CreateViewAnswersOnlyTheExactName) {
    settings_ = host_.NewSettings();
    auto factory = RefPtr<IViewFactory>::Query(settings_.get(), kIViewFactoryId);
    ASSERT_TRUE(factory);
    // A marker that is compared and never dereferenced. Starting from null would not tell a
    // pointer left alone from one that was cleared.
    auto* const untouched = reinterpret_cast<IUnknownBase*>(0x1234);
    // Near misses of the name: other case, a letter short, a trailing blank, nothing at all, and a
    // longer name that ends in the right one. A comparison that ignores case or looks at a part
    // would accept one of them.
    for (const char* name : {"settings", "SETTINGS", "Setting", "Settings ", "", "AudioCodecSettings"}) {
        IUnknownBase* view = untouched;
        EXPECT_EQ(factory->CreateView(name, nullptr, &view), kResultFalse) << '"' << name << '"';
        EXPECT_EQ(view, untouched);
    }
    IUnknownBase* view = nullptr;
    ASSERT_EQ(factory->CreateView("Settings", nullptr, &view), kResultOk);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(apphost::View::From(view), nullptr);
    // The raw pointer carries a reference of its own, which no RefPtr gives back here.
    view->Release();
}

TEST_F(SettingsViewTest, WithoutAUIServiceThereIsNoView) {
    // Taken away before the settings object is made, so the test holds whether the module asks for
    // the service at construction or when the view is wanted.
    host_.Context().Provide(kIUIServiceId, nullptr);
    settings_ = host_.NewSettings();
    auto factory = RefPtr<IViewFactory>::Query(settings_.get(), kIViewFactoryId);
    IUnknownBase* view = nullptr;
    EXPECT_EQ(factory->CreateView("Settings", nullptr, &view), kResultFalse);
    EXPECT_EQ(view, nullptr);
}

// Nothing has been loaded, so there is no source rate to fill the sample rate menu, yet the
// missing channel count must not count as invalid input.
TEST_F(SettingsViewTest, AFreshObjectOffersStereoRatesAndNoSampleRatesYet) {
    settings_ = host_.NewSettings();
    view_ = SettingsHost::ViewOf(settings_.get());
    ASSERT_TRUE(view_);
    EXPECT_EQ(view_->Find("slider", "bitrate")->entries, BitRateLabels(1));
    EXPECT_TRUE(view_->Find("optmenu", "samplerate")->entries.empty());
    EXPECT_EQ(SettingsHost::ParameterText(settings_.get(), "invalidinput"), "0");
    // A search backwards from position 0 can match at the very start alone, which makes it a
    // prefix test.
    EXPECT_EQ(SettingsHost::ParameterText(settings_.get(), "encversion").rfind("Encoder Version : ", 0), 0u);
    EXPECT_EQ(SettingsHost::ParameterText(settings_.get(), "decversion").rfind("Decoder Version : ", 0), 0u);
    // The prefix "Encoder Version : " is 18 characters long, so a longer text has something behind
    // it.
    EXPECT_GT(SettingsHost::ParameterText(settings_.get(), "encversion").size(), 18u) << "with a version number";
}

}  // namespace

namespace {

// A page reads the state again after each change: what the module does to the view's
// parameters when the host gives it a new source shows without a new view.
TEST_F(SettingsViewTest, ThePageStateFollowsWhatTheModuleChanges) {
    Open({2, 44100.0});
    // Builds the state anew on every call. A state kept from before a change would go on showing
    // the old values.
    auto parameters = [&] { return apphost::ViewState(*view_.get())["parameters"]; };
    EXPECT_EQ(parameters()["bitrate"]["entries"], BitRateLabels(1));
    // An action is a kind, a parameter name and a value as text, with "1" for a ticked box. The
    // menu comes first here too, since the tick locks it.
    ASSERT_TRUE(apphost::ApplyUserAction(*view_.get(), {"menu", "samplerate", "32.000 kHz"}));
    ASSERT_TRUE(apphost::ApplyUserAction(*view_.get(), {"checkbox", "highquality", "1"}));
    EXPECT_EQ(parameters()["samplerate"]["value"], "44.100 kHz") << "high quality forces the rate";
    EXPECT_EQ(parameters()["samplerate"]["enabled"], false);

    // Loads into the same settings object while view_ stays as it is, so a new list can reach the
    // page through the existing view's parameters alone.
    ASSERT_EQ(SettingsHost::Load(settings_.get(), {1, 22050.0}), kResultOk);
    EXPECT_EQ(parameters()["bitrate"]["entries"], BitRateLabels(0)) << "a mono source offers 8 kbit/s too";
    ASSERT_EQ(SettingsHost::Load(settings_.get(), {6, 48000.0}), kResultFalse);
    EXPECT_EQ(parameters()["invalidinput"]["value"], "1") << "the alternative shows the error";
}

}  // namespace
