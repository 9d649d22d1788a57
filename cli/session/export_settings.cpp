/*
 * Makes an export description by working the module's settings view as a user would, then reading
 * the result back from the settings object. A source's format is loaded first, the view is built
 * on it, the choices are made in the view, and only then are the attributes stored and adjusted
 * for tag fields and encoding mode. The order of the choices matters, since the bit rate and the
 * high quality box bear on which sample rates can be picked. All of it works on the session's one
 * preference store and the shared dialog service, so each step leaves these ready for the next.
 */
#include "cli/session/export_settings.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "apphost/preference_store.h"
#include "apphost/ui_service.h"
#include "apphost/view.h"
#include "codec/encoder.h"
#include "codec/lame_own_choice.h"
#include "host/attribute_keys.h"
#include "plugin/encoder_settings.h"

namespace cli {

std::string SampleRateLabel(int32_t sampleRateHz) {
    char label[32];
    // Three decimals are printed even for round rates, so 48000 gives "48.000 kHz". The label is
    // compared with the menu's entries as text, so another number of digits would match none.
    std::snprintf(label, sizeof label, "%.03f kHz", double(float(sampleRateHz) / 1000.0f));
    return label;
}

namespace {

// Where the module remembers the last tag.
constexpr const char* kRememberedTagSection = "AudioFileHandler ID3Tag";
// Where the settings remember their choices, and the bit rate's key there.
constexpr const char* kRememberedSettingsSection = "MP3EncoderSettings";
constexpr const char* kRememberedBitRateKey = "bitrate";
// The settings offer the same bit rates at every source rate.
constexpr int32_t kBitRateListSourceRate = 44100;

std::string ChannelWord(int32_t channelCount) { return channelCount == 1 ? "mono" : "stereo"; }

std::string JoinEntries(const std::vector<std::string>& entries) {
    std::string joined;
    for (const std::string& entry : entries) joined += (joined.empty() ? "" : ", ") + entry;
    return joined;
}

// Looks the bit rate up by its text among the slider's entries, because the slider is moved by
// position and not by value. The channel count only words the refusal. An entry that is listed but
// that the slider will not move to ends in the same refusal.
bool ChooseBitRate(apphost::View& view, int32_t bitRateKbps, int32_t channelCount, std::string& error) {
    const auto slider = view.Find("slider", "bitrate");
    if (slider) {
        for (size_t i = 0; i < slider->entries.size(); ++i) {
            if (slider->entries[i] == std::to_string(bitRateKbps) && view.MoveSlider("bitrate", int32_t(i)))
                return true;
        }
    }
    error = "bit rate " + std::to_string(bitRateKbps) + " kbit/s is not offered for " + ChannelWord(channelCount) +
            " (offered: " + (slider ? JoinEntries(slider->entries) : std::string("none")) + " kbit/s)";
    return false;
}

bool ChooseSampleRate(apphost::View& view, int32_t sampleRateHz, int32_t channelCount, std::string& error) {
    const auto menu = view.Find("optmenu", "samplerate");
    const auto slider = view.Find("slider", "bitrate");
    // The trailing space belongs to the text, so the messages below still read properly when there
    // is no slider and it is empty.
    const std::string bitRate = slider ? slider->value + " kbit/s " : std::string();
    // Tested before picking, so that a locked menu gets the reason and the way out instead of a
    // list of rates that cannot be had.
    if (menu && !menu->enabled) {
        error = "the sample rate cannot be chosen in high quality mode, which encodes " + bitRate +
                ChannelWord(channelCount) + " at " + menu->value + " (add --no-hq to choose)";
        return false;
    }
    if (menu && view.PickMenuEntry("samplerate", SampleRateLabel(sampleRateHz))) return true;
    error = "sample rate " + std::to_string(sampleRateHz) + " Hz is not offered at " + bitRate +
            ChannelWord(channelCount) +
            " (offered: " + (menu && !menu->entries.empty() ? JoinEntries(menu->entries) : std::string("none")) + ")";
    return false;
}

// Types the fields into the editor dialog as a user would.
bool FillEditor(apphost::View& editor, const TagFields& tag, std::string& error) {
    // The rows hold references into `tag`, so nothing is copied. A field that is absent is skipped
    // and keeps what the editor shows, while one given as an empty string is still typed.
    const struct {
        const std::optional<std::string>& value;
        const char* control;
    } texts[] = {{tag.title, "title"}, {tag.artist, "artist"}, {tag.album, "album"}, {tag.comment, "comment"}};
    for (const auto& text : texts) {
        if (text.value && !editor.Type(text.control, *text.value)) {
            error = std::string("the tag editor took no ") + text.control;
            return false;
        }
    }
    if (tag.track && !editor.Type("track", std::to_string(*tag.track))) {
        error = "the tag editor took no track number";
        return false;
    }
    if (tag.year && !editor.Type("year", std::to_string(*tag.year))) {
        error = "the tag editor took no year";
        return false;
    }
    if (tag.genre) {
        // The user need not match the list's capitals.
        const auto genres = editor.Find("option-tree", "genre");
        std::string match;
        if (genres) {
            for (const std::string& entry : genres->entries) {
                // Keeps the list's own spelling, since that is what gets picked: with "Rock" in
                // the list, "rock" picks "Rock".
                if (strcasecmp(entry.c_str(), tag.genre->c_str()) == 0) match = entry;
            }
        }
        // An empty genre is refused by itself, as it could otherwise match an empty entry in the
        // list.
        if (tag.genre->empty() || match.empty() || !editor.PickMenuEntry("genre", match)) {
            error = "genre \"" + *tag.genre + "\" is not an ID3v1 genre (see mp3host settings --edit-tag)";
            return false;
        }
    }
    return true;
}

// Without a choice, the offered rate nearest to the source's (the higher of two as near), as a user would pick.
bool ChooseNearestSampleRate(apphost::View& view, int32_t sourceRate) {
    const auto menu = view.Find("optmenu", "samplerate");
    // With no menu, a locked one or an empty one there is nothing to pick, so the view's own rate
    // stands and this counts as success.
    if (!menu || !menu->enabled || menu->entries.empty()) return true;
    std::string nearest;
    double nearestDistance = 0;
    for (const std::string& entry : menu->entries) {
        // atof stops at the unit, so "44.100 kHz" gives 44.1 and then 44100. For a 96000 Hz
        // source, entries of 32, 44.1 and 48 kHz lie 64000, 51900 and 48000 away, and 48 kHz is
        // taken.
        const double distance = std::fabs(std::atof(entry.c_str()) * 1000.0 - sourceRate);
        // The "or equal" lets a later entry win a tie, which is the higher rate as long as the
        // menu ascends.
        if (nearest.empty() || distance <= nearestDistance) {
            nearest = entry;
            nearestDistance = distance;
        }
    }
    return nearest == menu->value || view.PickMenuEntry("samplerate", nearest);
}

// Asks only whether a value is stored, whatever it is.
bool RemembersBitRate(HostSession& session) {
    return session.Context()->Preferences().ReadText(kRememberedSettingsSection, kRememberedBitRateKey) != nullptr;
}

// A bit rate lame picked for one source is no choice of the user's, and a preference file would carry it to the
// next source: the settings save their values when released, so this releases them first and then takes the
// bit rate out of the preferences again (none was remembered, or lame would not have picked).
class PickedBitRateForgetter {
public:
    // Keeps a reference to the caller's pointer, not a share of its own, so that the destructor
    // can empty that very pointer. The pointer must therefore outlive this object.
    PickedBitRateForgetter(HostSession& session, RefPtr<IEncoderSettings>& settings)
        : session_(session), settings_(settings) {}
    PickedBitRateForgetter(const PickedBitRateForgetter&) = delete;
    PickedBitRateForgetter& operator=(const PickedBitRateForgetter&) = delete;
    ~PickedBitRateForgetter() {
        if (!picked) return;
        // Must come before the entries are read: a bit rate saved by the release would otherwise
        // be put back after the removal.
        settings_.Reset();
        apphost::PreferenceStore& store = session_.Context()->Preferences();
        std::vector<apphost::PreferenceStore::Entry> entries = store.Entries();
        // Both section and key must match, so the other remembered settings survive the
        // replacement.
        std::erase_if(entries, [](const apphost::PreferenceStore::Entry& entry) {
            return entry.section == kRememberedSettingsSection && entry.key == kRememberedBitRateKey;
        });
        store.Replace(std::move(entries));
    }

    bool picked = false;

private:
    HostSession& session_;
    RefPtr<IEncoderSettings>& settings_;
};

// The constant bit rate lame picks for the source (at the rate asked for, if one is); nothing where it picks none.
std::optional<int32_t> LameBitRateKbps(const SourceAudio& source, const ExportChoices& choices) {
    // Asks with quality and bit rate at 0, and with 0 as the output rate when the user named none.
    // The answer is in bit/s, so 128000 is returned as 128; a bit rate of 0 or less counts as no
    // pick.
    const std::optional<codec::LameOwnChoice> choice = codec::ChooseAsLame(
        source.sampleRate, source.channelCount, codec::kEncoderFixedBitRate, 0.0f, 0, choices.sampleRateHz.value_or(0));
    if (!choice || choice->bitRate <= 0) return std::nullopt;
    return choice->bitRate / 1000;
}

// Where the bit rate lame picks has not the sample rate asked for, the offered one nearest it that has.
void ChooseBitRateOffering(apphost::View& view, int32_t lameKbps, int32_t sampleRateHz) {
    const std::string label = SampleRateLabel(sampleRateHz);
    // Finds the menu afresh on each call, because its entries can change with every move of the
    // slider.
    const auto offers = [&] {
        const auto menu = view.Find("optmenu", "samplerate");
        return menu && std::find(menu->entries.begin(), menu->entries.end(), label) != menu->entries.end();
    };
    const auto slider = view.Find("slider", "bitrate");
    if (!slider || offers()) return;
    std::vector<size_t> order(slider->entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto distance = [&](size_t i) { return std::abs(std::atoi(slider->entries[i].c_str()) - lameKbps); };
    // The sort is stable, so bit rates equally far away keep the slider's order. With 96, 112, 128
    // and 160 offered and 128 picked by lame, they are tried as 128, 112, 96, 160: the last two
    // are both 32 away.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return distance(a) < distance(b); });
    for (size_t i : order)
        if (view.MoveSlider("bitrate", int32_t(i)) && offers()) return;
    // None has it: back to lame's, which the refusal then names.
    std::string unused;
    // The message is thrown away, so the channel count of 0 that would word it does not matter.
    ChooseBitRate(view, lameKbps, 0, unused);
}

// By quality or average, the output rate lame picks for the source, where the settings offer it.
bool ChooseLameSampleRate(apphost::View& view, const SourceAudio& source, const EncodingChoice& encoding) {
    // Quality is looked at before average, the same precedence the mode written for the writer
    // follows.
    const int32_t mode = encoding.vbrQuality ? codec::kEncoderVariableBitRate : codec::kEncoderAverageBitRate;
    const std::optional<codec::LameOwnChoice> choice =
        codec::ChooseAsLame(source.sampleRate, source.channelCount, mode, float(encoding.vbrQuality.value_or(0.0)),
                            encoding.abrKbps.value_or(0) * 1000, 0);
    const auto menu = view.Find("optmenu", "samplerate");
    // False is no error here: the caller then falls back on the offered rate nearest the source's.
    if (!choice || !menu || !menu->enabled) return false;
    const std::string label = SampleRateLabel(choice->outputSampleRate);
    // A rate the menu already shows is not picked again.
    return label == menu->value || view.PickMenuEntry("samplerate", label);
}

// The tag holds what was given: a year and a genre only when given (or a genre the preferences remember).
void LeaveOutFieldsNotGiven(HostSession& session, const ExportChoices& choices, apphost::AttributeList& description) {
    const TagFields& tag = choices.tag;
    // Without the tag flag at 1 the description is left alone.
    if (description.Integer(attribute_keys::kAddID3v1Tag).value_or(0) != 1) return;
    if (!tag.year) {
        TagFields noYear;
        noYear.year = 0;
        SetMediaAttributes(noYear, session.Context(), description);
    }
    int32_t rememberedGenre = 0;
    // The remembered number itself is not used; the read only tells whether one exists. The genre
    // is blanked when none was given and either remembered genres do not count or none is stored.
    if (!tag.genre && (!choices.rememberedGenreCounts || !session.Context()->Preferences().ReadInt(
                                                             kRememberedTagSection, "ID3 Genre", &rememberedGenre))) {
        // A name that is no genre is written as 255, "no genre".
        const AttributeValue noGenre = MakeText16Attribute(u"");
        description.SetValue(attribute_keys::kMediaGenre, &noGenre, 0);
    }
}

}  // namespace

bool LoadSourceFormat(IEncoderSettings* settings, const SourceAudio& source, const EncodingChoice& encoding) {
    auto sourceList = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    const AttributeValue channels = MakeIntegerAttribute(source.channelCount);
    const AttributeValue rate = MakeFloatAttribute(double(source.sampleRate));
    sourceList->SetValue(attribute_keys::kAudioChannels, &channels, 0);
    sourceList->SetValue(attribute_keys::kAudioSampleRate, &rate, 0);
    // Has to be in the list before LoadAttributes, the one call in which the settings are handed
    // it.
    PutModeForSettings(encoding, *sourceList.get());
    return settings->LoadAttributes(sourceList.get()) == kResultOk;
}

OpenedSettings OpenSettingsView(HostSession& session, const SourceAudio& source, std::string& error,
                                const EncodingChoice& encoding) {
    OpenedSettings opened;
    // Comes before the settings object is made, so choices an earlier export left in the
    // preferences do not reach this one.
    session.RestoreStartingPreferences();
    auto settings = RefPtr<IEncoderSettings>::Adopt(session.Handler()->CreateSettings());
    if (!settings) {
        error = "the module made no encoder settings";
        return opened;
    }
    // A refused channel count is shown by the view; the writer then gives the module's message.
    opened.channelsTaken = LoadSourceFormat(settings.get(), source, encoding);

    auto viewFactory = RefPtr<IViewFactory>::Query(settings.get(), kIViewFactoryId);
    RefPtr<IUnknownBase> viewObject;
    if (!viewFactory || viewFactory->CreateView("Settings", nullptr, viewObject.Put()) != kResultOk || !viewObject) {
        error = "the module's settings view could not be built";
        // The substitute host knows why: a missing template, a description that does not parse, a view with no
        // controls.
        if (RefPtr<apphost::UIService> ui = apphost::SharedUIService(session.Context()); ui && !ui->LastError().empty())
            error += ": " + ui->LastError();
        return opened;
    }
    apphost::View* view = apphost::View::From(viewObject.get());
    if (!view) {
        error = "the settings view is not one this host built";
        return opened;
    }
    // Both pointers are handed over only here, so a caller need test just the view.
    // `channelsTaken` can already be true on a failure and is no sign of success.
    opened.settings = std::move(settings);
    opened.view = RefPtr<apphost::View>::Retain(view);
    return opened;
}

// Makes the choices from the bit rate down to the tag, then stores the description. Every early
// return leaves `description` null with the reason in `error`, and the caller must go by that
// pointer, since the rendered texts may already be filled in.
PreparedSettings PrepareExportSettings(HostSession& session, const SourceAudio& source, const ExportChoices& choices,
                                       bool openEditor, std::string& error) {
    PreparedSettings prepared;
    OpenedSettings opened = OpenSettingsView(session, source, error, choices.encoding);
    if (!opened.view) return prepared;
    // Declared after `opened` so that it is destroyed first, while the pointer it refers to still
    // exists. As a destructor it also covers the early returns.
    PickedBitRateForgetter pickedBitRate(session, opened.settings);
    apphost::View* view = opened.view.get();
    const bool channelsTaken = opened.channelsTaken;

    // When the channel count is refused, all choices are skipped, but the view is still rendered
    // and the description still stored.
    if (channelsTaken) {
        const bool byBitRate = !choices.encoding.vbrQuality && !choices.encoding.abrKbps;
        std::optional<int32_t> bitRateKbps = choices.bitRateKbps;
        // lame is asked only when the user gave no bit rate, the mode is constant and nothing is
        // remembered. `picked` then marks the value for removal from the preferences.
        if (!bitRateKbps && byBitRate && choices.ratesAsLame && !RemembersBitRate(session)) {
            bitRateKbps = LameBitRateKbps(source, choices);
            pickedBitRate.picked = bitRateKbps.has_value();
        }
        if (bitRateKbps && !ChooseBitRate(*view, *bitRateKbps, source.channelCount, error)) return prepared;
        // Only a bit rate picked by lame may be shifted to suit the sample rate. One the user gave
        // stays put, and a rate it does not offer is refused below.
        if (bitRateKbps && !choices.bitRateKbps && choices.sampleRateHz)
            ChooseBitRateOffering(*view, *bitRateKbps, *choices.sampleRateHz);
        // Set before the sample rate, because high quality mode can lock that menu.
        if (choices.highQuality && !view->Tick("highquality", *choices.highQuality)) {
            error = "the settings view has no high quality box";
            return prepared;
        }
        if (choices.sampleRateHz && !ChooseSampleRate(*view, *choices.sampleRateHz, source.channelCount, error))
            return prepared;
        // Tried only by quality or average and without a rate from the user; by constant bit rate
        // the nearest offered rate is taken instead.
        const bool lamePicksRate = !choices.sampleRateHz && !byBitRate && choices.ratesAsLame &&
                                   ChooseLameSampleRate(*view, source, choices.encoding);
        if (!choices.sampleRateHz && !lamePicksRate && !ChooseNearestSampleRate(*view, source.sampleRate)) {
            error = "the settings view took no sample rate";
            return prepared;
        }
        // An explicit yes or no wins; otherwise a given tag field turns the box on. With neither,
        // the box is not touched and keeps the module's or the remembered state.
        const bool addTag = choices.addTag.value_or(false) || (!choices.addTag && choices.tag.Any());
        if ((choices.addTag || choices.tag.Any()) && !view->Tick("addtag", addTag)) {
            error = "the settings view has no tag box";
            return prepared;
        }
        if (choices.tag.Any() || openEditor) {
            RefPtr<apphost::UIService> ui = apphost::SharedUIService(session.Context());
            if (!ui) {
                error = "this host has no dialogs";
                return prepared;
            }
            bool filled = true;
            // The driver writes to locals of this function by reference, so it must be taken out
            // again before they go. The dialog is rendered even when a field was refused, which
            // shows how far the filling got.
            ui->SetDialogDriver([&](apphost::View& editor) {
                filled = FillEditor(editor, choices.tag, error);
                prepared.renderedEditor = editor.Render();
            });
            // Compared after the press, as a button can report being pressed without a dialog
            // having opened.
            const int32_t dialogsBefore = ui->DialogCount();
            const bool pressed = view->Press("id3tag");
            ui->SetDialogDriver(nullptr);
            // Looked at first, so the editor's own reason in `error` is not overwritten by the
            // general one below.
            if (!filled) return prepared;
            if (!pressed || ui->DialogCount() == dialogsBefore) {
                error = "the tag editor did not open";
                return prepared;
            }
        }
    }
    prepared.channelsRefused = !channelsTaken;
    // Rendered before closing, while the view still shows the choices.
    prepared.renderedView = view->Render();
    view->Close();
    opened.view.Reset();

    auto description = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    if (opened.settings->StoreAttributes(description.get()) != kResultOk) {
        error = "the encoder settings wrote no export description";
        return prepared;
    }
    LeaveOutFieldsNotGiven(session, choices, *description.get());
    // Needs the stored description, whose sample rate decides whether an average is possible.
    if (!PutModeForWriter(choices.encoding, *description.get(), error)) return prepared;
    // Set last, so a description that is not null has passed every step.
    prepared.description = description;
    return prepared;
}

// Opens settings and a view just for this and closes them again, which also puts the preferences
// back to those of the start. A failure gives an empty list, and its reason is dropped.
std::vector<std::string> OfferedBitRates(HostSession& session, int32_t channelCount) {
    std::string error;
    OpenedSettings opened = OpenSettingsView(session, SourceAudio{channelCount, kBitRateListSourceRate}, error);
    if (!opened.view) return {};
    std::vector<std::string> entries;
    // The entries are copied out before the view is closed.
    if (const auto slider = opened.view->Find("slider", "bitrate")) entries = slider->entries;
    opened.view->Close();
    return entries;
}

// Without a bit rate nothing is opened and the answer is true. The comparison is between texts,
// with the mono list deciding.
bool CheckChoicesAnySourceTakes(HostSession& session, const ExportChoices& choices, std::string& error) {
    if (choices.bitRateKbps) {
        // Mono is offered every bit rate stereo is, and the lowest ones besides.
        const std::vector<std::string> mono = OfferedBitRates(session, 1);
        const std::vector<std::string> stereo = OfferedBitRates(session, 2);
        const std::string given = std::to_string(*choices.bitRateKbps);
        if (std::find(mono.begin(), mono.end(), given) == mono.end()) {
            std::string allowed;
            for (const std::string& entry : mono) {
                // With 32 and 40 offered for mono and only 40 for stereo, the message lists "32
                // (mono only), 40".
                const bool monoOnly = std::find(stereo.begin(), stereo.end(), entry) == stereo.end();
                allowed += (allowed.empty() ? "" : ", ") + entry + (monoOnly ? " (mono only)" : "");
            }
            error = "--bitrate: " + given + " is not a bit rate; allowed: " + allowed + " kbit/s";
            return false;
        }
    }
    return true;
}

// Presses the tag button without loading a source and copies the list while the dialog is up. The
// result is empty when the view, the dialog service or the genre control is not there.
std::vector<std::string> OfferedGenreNames(HostSession& session) {
    std::vector<std::string> names;
    auto settings = RefPtr<IEncoderSettings>::Adopt(session.Handler()->CreateSettings());
    auto viewFactory = RefPtr<IViewFactory>::Query(settings.get(), kIViewFactoryId);
    RefPtr<IUnknownBase> viewObject;
    if (!viewFactory || viewFactory->CreateView("Settings", nullptr, viewObject.Put()) != kResultOk) return names;
    apphost::View* view = apphost::View::From(viewObject.get());
    RefPtr<apphost::UIService> ui = apphost::SharedUIService(session.Context());
    if (!view || !ui) return names;
    ui->SetDialogDriver([&](apphost::View& editor) {
        if (auto genres = editor.Find("option-tree", "genre")) names = genres->entries;
    });
    view->Press("id3tag");
    // The driver refers to the local `names`, so it is removed before returning.
    ui->SetDialogDriver(nullptr);
    view->Close();
    return names;
}

}  // namespace cli
