/*
 * Keeps one settings view and at most one tag editor open, applies the page's actions to them, and
 * reads back the choices for an export. ShowSettingsFor has to succeed first, because the editor
 * opens through a button of the settings view, and the offered rates and bit rates are read from
 * that view's menu and slider. Actions on a view enter through Act, the page's own controls
 * through SetEncoding and ChooseRate, and State reports the outcome together with any refusals.
 * ShownChoices then copies the choices out, and ShownExportChoices::For fits them to a single
 * file.
 */
#include "cli/gui/page_editor.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "apphost/attribute_list.h"
#include "apphost/ui_service.h"
#include "apphost/view_html.h"
#include "cli/gui/page_tags.h"
#include "cli/gui/page_texts.h"
#include "host/attribute_keys.h"

namespace cli {
namespace {

// A view that is not open becomes JSON null, which is how State knows to leave out the editor's
// file.
nlohmann::json OpenView(const std::string& id, const RefPtr<apphost::View>& view) {
    if (!view) return nullptr;
    return {{"id", id}, {"state", apphost::ViewState(*view.get())}};
}

// The kHz label of a rate menu entry ("44.1") in hertz.
int32_t MenuRateHz(const std::string& label) { return int32_t(std::lround(std::atof(label.c_str()) * 1000.0)); }

}  // namespace

// High quality mode comes first and clears the rate, then the view's shown rate for a file of the
// view's format, then the user's pick. Say the view is for 44100 Hz stereo and shows 44100 because
// the picked 48000 is not offered: a 44100 Hz stereo file gets 44100, while a 22050 Hz mono file
// gets 48000. Without a pick the second file keeps whatever `choices` holds.
ExportChoices ShownExportChoices::For(const SourceAudio& source) const {
    ExportChoices fileChoices = choices;
    const bool viewFormat =
        source.channelCount == viewSource.channelCount && source.sampleRate == viewSource.sampleRate;
    // highQuality must hold a value here; ShownChoices sets it.
    if (*choices.highQuality) {
        fileChoices.sampleRateHz.reset();
    } else if (viewFormat && shownRateHz > 0) {
        fileChoices.sampleRateHz = shownRateHz;
    } else if (chosenRateHz > 0) {
        fileChoices.sampleRateHz = chosenRateHz;
    }
    return fileChoices;
}

PageEditor::PageEditor(HostSession& host) : host_(host) {
    auto lock = host_.Lock();
    genres_ = OfferedGenreNames(host_);
    // The tag editor stays open after the press; the page shows it as a dialog until the user closes it.
    if (RefPtr<apphost::UIService> ui = apphost::SharedUIService(host_.Context())) {
        // The keeper runs during the button press in OpenEditorWith, which looks for editor_ right
        // after. It captures `this`, so the destructor has to unset it.
        ui->SetDialogKeeper([this](RefPtr<apphost::View> dialog) {
            CloseEditor();
            editor_ = std::move(dialog);
            // One counter numbers both kinds of view, so an id is not used again and a late action
            // for a closed view finds nothing.
            editorId_ = "view-" + std::to_string(nextViewNumber_++);
        });
    }
}

PageEditor::~PageEditor() {
    auto lock = host_.Lock();
    CloseViews();
    // Unset while the lock is still held; a keeper left behind would call into a destroyed object.
    if (RefPtr<apphost::UIService> ui = apphost::SharedUIService(host_.Context())) ui->SetDialogKeeper(nullptr);
}

// The pointer is borrowed and lasts only as long as the view is held. Testing that the view is
// open matters, because a closed view has an empty id that an empty `viewId` would equal.
apphost::View* PageEditor::Find(const std::string& viewId) const {
    if (view_ && viewId == viewId_) return view_.get();
    if (editor_ && viewId == editorId_) return editor_.get();
    return nullptr;
}

nlohmann::json PageEditor::State(bool anySound) {
    nlohmann::json editor = OpenView(editorId_, editor_);
    if (editor.is_object()) editor["file"] = editorFileId_;
    // A VBR quality decides the mode before an average does. The value of a mode not in use comes
    // from what was last shown: after VBR at 2 and a switch to CBR, the quality still reads 2.
    const nlohmann::json encoding = {
        {"mode", encoding_.vbrQuality ? "vbr"
                 : encoding_.abrKbps  ? "abr"
                                      : "cbr"},
        {"quality", encoding_.vbrQuality.value_or(shownQuality_)},
        {"kbps", encoding_.abrKbps.value_or(shownAverageKbps_)},
    };
    nlohmann::json rates = {{"chosen", chosenSampleRate_}, {"offered", nlohmann::json::array()}, {"enabled", false}};
    // Without a view the page gets an empty, disabled rate menu and no "shown" rate.
    if (const auto menu = view_ ? view_->Find("optmenu", "samplerate") : std::nullopt) {
        for (const std::string& entry : menu->entries) rates["offered"].push_back(MenuRateHz(entry));
        rates["enabled"] = menu->enabled;
        rates["shown"] = MenuRateHz(menu->value);
    }
    return {{"encoding", encoding},
            {"settings", anySound ? OpenView(viewId_, view_) : nullptr},
            {"bitRateRefusal", bitRateRefusal_},
            {"encodingRefusal", encodingRefusal_},
            {"rates", std::move(rates)},
            {"editor", std::move(editor)}};
}

std::optional<std::string> PageEditor::ViewHtml(const std::string& viewId) {
    apphost::View* view = Find(viewId);
    if (!view) return std::nullopt;
    return apphost::RenderViewHtml(*view, viewId);
}

// Needs an open settings view; Act calls it only for an action on that view.
std::string PageEditor::BitRateRefusal(const std::string& typed) const {
    const auto slider = view_->Find("slider", "bitrate");
    return slider ? cli::BitRateRefusal(slider->entries, typed, viewSource_.channelCount) : std::string();
}

// A disabled menu is left as it is, since the user cannot choose there.
void PageEditor::ReturnSampleRate() {
    const auto menu = view_->Find("optmenu", "samplerate");
    if (!menu || !menu->enabled) return;
    // The pick is tried before the source's rate, and 0 (no pick) is skipped. With a pick of 48000
    // and a 44100 Hz source, a menu without "48" falls back to "44.1"; if it has neither, its
    // current entry stays. The pick itself is kept, so it returns once a bit rate offers it again.
    for (const int32_t rate : {chosenSampleRate_, viewSource_.sampleRate}) {
        if (rate <= 0) continue;
        const std::string label = SampleRateLabel(rate);
        if (std::find(menu->entries.begin(), menu->entries.end(), label) == menu->entries.end()) continue;
        if (menu->value != label) view_->PickMenuEntry("samplerate", label);
        return;
    }
}

bool PageEditor::Act(const std::string& viewId, const apphost::UserAction& action, std::string& error) {
    apphost::View* view = Find(viewId);
    if (!view) {
        error = "that view is no longer open";
        return false;
    }
    const bool onSettings = view == view_.get();
    // The view's own button edits what every file gets; each file's row has one for its own tag.
    if (onSettings && action.control == "button" && action.name == "id3tag")
        return OpenTagEditor(0, TagFields{}, error);
    if (onSettings && action.control == "valuebox" && action.name == "bitrate") {
        // Answered beside the box, from the state; the view is not touched.
        bitRateRefusal_ = BitRateRefusal(action.value);
        // Nothing was applied, but the action counts as answered; ExportBlock holds back the
        // conversion while the refusal stands.
        if (!bitRateRefusal_.empty()) return true;
    }
    // The view may be closed by what the action sets off; it stays alive until the action is over.
    RefPtr<apphost::View> held = RefPtr<apphost::View>::Retain(view);
    const bool taken = apphost::ApplyUserAction(*view, action);
    if (taken && onSettings) {
        if (action.name == "bitrate") bitRateRefusal_.clear();
        if (action.control == "menu" && action.name == "samplerate") chosenSampleRate_ = MenuRateHz(action.value);
        // Either control can change which rates the menu offers, so the wanted rate is put back
        // after the action, not before it.
        if (action.name == "bitrate" || action.name == "highquality") ReturnSampleRate();
    }
    if (taken && !onSettings) {
        // What the user types is written: the page ticks the box that says so, where the user sees it.
        editorChanged_.insert(action.name);
        TickAddTag();
    }
    if (!taken) error = "the settings did not take that choice";
    return taken;
}

// Any open editor is closed first. The new one is opened by the settings view's own button, and
// the fields are then typed into it as if by hand.
bool PageEditor::OpenEditorWith(const TagFields& fields, std::string& error) {
    if (!view_) {
        error = "add a sound file first";
        return false;
    }
    CloseEditor();
    // A press that succeeds is not enough: editor_ is filled by the dialog keeper during the
    // press, so both are tested.
    if (!view_->Press("id3tag") || !editor_) {
        error = "the tag editor did not open";
        return false;
    }
    // The module's record remembers the last tag it held; the editor shows only what this file has.
    const TagFields shown = OnlyTheseFields(fields);
    // The dereferences rely on OnlyTheseFields giving the four texts and the track a value; a
    // missing year is typed as 0.
    editor_->Type("title", *shown.title);
    editor_->Type("artist", *shown.artist);
    editor_->Type("album", *shown.album);
    editor_->Type("comment", *shown.comment);
    editor_->Type("track", std::to_string(*shown.track));
    editor_->Type("year", std::to_string(shown.year.value_or(0)));
    if (fields.genre) {
        for (const std::string& genre : genres_)
            if (strcasecmp(genre.c_str(), fields.genre->c_str()) == 0) editor_->PickMenuEntry("genre", genre);
    }
    // From here on only the fields that Act records count as the user's changes, not the ones
    // typed above.
    editorChanged_.clear();
    return true;
}

bool PageEditor::OpenTagEditor(int64_t fileId, const TagFields& fields, std::string& error) {
    // Set before the editor opens and kept when opening fails; OpenEditorWith does not touch it.
    editorFileId_ = fileId;
    return OpenEditorWith(fields, error);
}

bool PageEditor::CloseDialog(const std::string& viewId, EditorFields& edited, std::string& error) {
    if (!editor_ || viewId != editorId_) {
        error = "that dialog is not open";
        return false;
    }
    // The values live in the view and the changed names in editorChanged_, so both are read before
    // CloseEditor drops them. Each name is reported once, with its final value, however often it
    // was edited.
    const nlohmann::json state = apphost::ViewState(*editor_.get());
    const auto parameters = state.find("parameters");
    for (const std::string& name : editorChanged_) {
        if (parameters == state.end() || !parameters->contains(name)) continue;
        const nlohmann::json& parameter = (*parameters)[name];
        const auto value = parameter.find("value");
        if (value != parameter.end() && value->is_string())
            edited.changed.emplace_back(name, value->get<std::string>());
    }
    edited.fileId = editorFileId_;
    CloseEditor();
    return true;
}

// Does nothing harmful when no editor is open. editorFileId_ is left alone on purpose, because
// OpenTagEditor sets it just before this runs for the previous editor.
void PageEditor::CloseEditor() {
    if (editor_) editor_->Close();
    editor_.Reset();
    editorId_.clear();
    editorChanged_.clear();
}

void PageEditor::CloseViews() {
    // The editor works on the settings' tag record, so it goes first.
    CloseEditor();
    if (view_) view_->Close();
    view_.Reset();
    viewId_.clear();
    settings_.Reset();
}

// The first call creates the settings and the view; later calls keep both, so the user's choices
// survive a new source. The module is reloaded only when the channel count or the rate differs.
bool PageEditor::ShowSettingsFor(const PcmFormat& format, std::string& error) {
    const SourceAudio source{format.channelCount, format.sampleRate};
    if (view_) {
        // The same settings and view for a new source, as a host keeps them: the module refills what it offers.
        if (source.channelCount != viewSource_.channelCount || source.sampleRate != viewSource_.sampleRate)
            LoadSourceFormat(settings_.get(), source, encoding_);
        // Stored before ReturnSampleRate, which falls back on this source's rate, and after the
        // reload that refills the menu.
        viewSource_ = source;
        ReturnSampleRate();
        return true;
    }
    OpenedSettings opened = OpenSettingsView(host_, source, error, encoding_);
    if (!opened.view) return false;
    // Members change only once the view exists, so a failed opening leaves the editor without
    // settings and can be tried again. settings_ and view_ are set together here and reset
    // together in CloseViews.
    settings_ = std::move(opened.settings);
    view_ = std::move(opened.view);
    viewId_ = "view-" + std::to_string(nextViewNumber_++);
    viewSource_ = source;
    ReturnSampleRate();
    return true;
}

void PageEditor::TickAddTag() {
    if (view_) view_->Tick("addtag", true);
}

void PageEditor::SetEncoding(const EncodingChoice& choice) {
    encodingRefusal_.clear();
    // Remembered apart from encoding_, so that State can still show the value after the mode
    // changes.
    if (choice.vbrQuality) shownQuality_ = *choice.vbrQuality;
    if (choice.abrKbps) shownAverageKbps_ = *choice.abrKbps;
    // Only a change of mode reloads the settings. CBR to VBR does; VBR at 2 to VBR at 4 only
    // stores the new quality, which ShownChoices hands to the export.
    const bool modeChanged = choice.vbrQuality.has_value() != encoding_.vbrQuality.has_value() ||
                             choice.abrKbps.has_value() != encoding_.abrKbps.has_value();
    encoding_ = choice;
    // As a host tells the settings of a new source: the module refills the rates it offers.
    if (modeChanged && settings_) {
        LoadSourceFormat(settings_.get(), viewSource_, encoding_);
        if (view_) ReturnSampleRate();
    }
}

void PageEditor::ForgetFiles() {
    // The settings and their view stay for the next files, as a host's export dialog does.
    std::string ignored;
    // Opening the editor with no fields and closing it again overwrites the tag the module's
    // record still holds from the last file.
    if (view_ && OpenEditorWith(TagFields{}, ignored)) CloseEditor();
    CloseEditor();
    editorFileId_ = 0;
    chosenSampleRate_ = 0;
    bitRateRefusal_.clear();
    encodingRefusal_.clear();
}

// A pick is remembered only after the menu has taken it, so a refusal leaves the earlier one in
// force.
bool PageEditor::ChooseRate(int32_t sampleRateHz, std::string& error) {
    if (!view_) {
        error = "add a sound file first";
        return false;
    }
    const auto menu = view_->Find("optmenu", "samplerate");
    // Zero is accepted even while the menu is disabled: it only drops the pick, and
    // ReturnSampleRate then selects the source's rate if it can.
    if (sampleRateHz == 0) {
        chosenSampleRate_ = 0;
        ReturnSampleRate();
        return true;
    }
    if (!menu || !menu->enabled) {
        error = "High Quality Mode chooses the sample rate; untick it to choose one";
        return false;
    }
    const std::string label = SampleRateLabel(sampleRateHz);
    // The label is looked up first, so the view is asked to pick only an entry it offers.
    if (std::find(menu->entries.begin(), menu->entries.end(), label) == menu->entries.end() ||
        !view_->PickMenuEntry("samplerate", label)) {
        error = Kilohertz(sampleRateHz) + " is not offered at this bit rate";
        return false;
    }
    chosenSampleRate_ = sampleRateHz;
    return true;
}

std::string PageEditor::ExportBlock() const {
    if (!bitRateRefusal_.empty()) return "Nothing converts until the bit rate is one offered: " + bitRateRefusal_;
    if (!encodingRefusal_.empty())
        return "Nothing converts until the encoding mode's value is taken: " + encodingRefusal_;
    return {};
}

// Prepares export settings as a trial and reads the rate from the resulting description. The page
// may ask for many files with the same format and choices, so answers are kept by a key of
// everything that decides the rate.
int32_t PageEditor::PlannedRate(const SourceAudio& source, ExportChoices choices) {
    // Only what decides the rate: the tag does not.
    choices.tag = TagFields{};
    choices.addTag.reset();
    // Spaces keep neighbouring numbers apart. A missing quality is written as -1 because 0 is a
    // real VBR quality; for the bit rates and the sample rate 0 can stand for "not set".
    const std::string key = std::to_string(source.channelCount) + " " + std::to_string(source.sampleRate) + " " +
                            std::to_string(choices.bitRateKbps.value_or(0)) + " " +
                            std::to_string(choices.sampleRateHz.value_or(0)) + " " +
                            std::to_string(choices.highQuality.value_or(false)) + " " +
                            std::to_string(choices.encoding.vbrQuality.value_or(-1)) + " " +
                            std::to_string(choices.encoding.abrKbps.value_or(0));
    if (const auto found = plannedRates_.find(key); found != plannedRates_.end()) return found->second;
    constexpr size_t kMostRemembered = 256;  // formats times choices seen in a session; more starts afresh
    // The whole map is dropped at 256 entries; a lost entry is simply worked out again.
    if (plannedRates_.size() >= kMostRemembered) plannedRates_.clear();
    std::string ignored;
    const PreparedSettings prepared = PrepareExportSettings(host_, source, choices, false, ignored);
    const int32_t rate =
        prepared.description
            ? int32_t(std::lround(prepared.description->Float(attribute_keys::kAudioSampleRate).value_or(0.0)))
            : 0;
    // A refusal is remembered as 0 too, so the same choices are not prepared again.
    plannedRates_[key] = rate;
    return rate;
}

// Reads what the module stored rather than the view's texts, except for the rate menu. Without
// settings, or when storing fails, `shown` is left unchanged.
bool PageEditor::ShownChoices(ShownExportChoices& shown, std::string& error) {
    auto stored = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    if (!settings_ || settings_->StoreAttributes(stored.get()) != kResultOk) {
        error = "the module's settings gave no export description";
        return false;
    }
    // Each file is prepared as the command line prepares it, with the view's choices and its own tag.
    ExportChoices& choices = shown.choices;
    choices.encoding = encoding_;
    // The description holds bits per second and the choices hold kbit/s: 128000 becomes 128, and a
    // missing rate becomes 0.
    choices.bitRateKbps = int32_t(std::lround(stored->Float(attribute_keys::kAudioBitRate).value_or(0.0) / 1000.0));
    choices.highQuality = stored->Integer(attribute_keys::kHighQualityMode).value_or(0) == 1;
    choices.addTag = stored->Integer(attribute_keys::kAddID3v1Tag).value_or(0) == 1;
    choices.rememberedGenreCounts = false;
    // view_ needs no test of its own, because it is open whenever settings_ is set.
    const auto menu = view_->Find("optmenu", "samplerate");
    // A disabled menu gives 0, which makes ShownExportChoices::For pass over the shown rate.
    shown.shownRateHz = menu && menu->enabled ? MenuRateHz(menu->value) : 0;
    shown.viewSource = viewSource_;
    shown.chosenRateHz = chosenSampleRate_;
    return true;
}

// Only the value of the named mode is set and nothing is cleared, so `choice` should arrive empty;
// "cbr" is then the choice with neither value.
bool ParseEncoding(const std::string& mode, double quality, int32_t averageKbps, EncodingChoice& choice,
                   std::string& error) {
    if (mode == "vbr") {
        // Written as a negated range so that NaN, which fails every comparison, is refused as
        // well.
        if (!(quality >= kBestVbrQuality && quality <= kSmallestVbrQuality)) {
            error = "the quality is 0 (best) to 9.999 (smallest)";
            return false;
        }
        choice.vbrQuality = quality;
    } else if (mode == "abr") {
        if (averageKbps < kLowestAverageKbps || averageKbps > kHighestAverageKbps) {
            error = "the average bit rate is 8 to 320 kbit/s";
            return false;
        }
        choice.abrKbps = averageKbps;
    } else if (mode != "cbr") {
        error = "no such encoding mode: " + mode;
        return false;
    }
    return true;
}

// Entries are compared as text after outer spaces are removed. If 128 and 160 are neighbours in
// the list, " 128 " is accepted and "130" is refused with "nearest offered: 128 and 160". A text
// that is no number gets the whole range instead.
std::string BitRateRefusal(const std::vector<std::string>& offeredKbps, const std::string& typed,
                           int32_t channelCount) {
    if (offeredKbps.empty()) return {};
    std::string trimmed = typed;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(trimmed.begin());
    for (const std::string& entry : offeredKbps)
        if (entry == trimmed) return {};
    char* end = nullptr;
    const long kilobits = std::strtol(trimmed.c_str(), &end, 10);
    // An empty text also leaves `end` at the terminator, so it is ruled out separately.
    const bool number = !trimmed.empty() && *end == '\0';
    // The offered rates on either side of the typed one.
    std::vector<std::string> nearest;
    if (number) {
        std::string below, above;
        for (const std::string& entry : offeredKbps) {
            const long offered = std::atol(entry.c_str());
            // This depends on the rising order: `below` ends as the last smaller entry and `above`
            // stays at the first larger one. Beyond either end one of them is empty, so 400 with a
            // top entry of 320 names 320 alone.
            if (offered < kilobits) below = entry;
            if (offered > kilobits && above.empty()) above = entry;
        }
        for (const std::string& entry : {below, above})
            if (!entry.empty()) nearest.push_back(entry);
    }
    const std::string offered =
        nearest.empty() ? "offered: " + offeredKbps.front() + " to " + offeredKbps.back()
                        : "nearest offered: " + nearest.front() + (nearest.size() > 1 ? " and " + nearest.back() : "");
    return "bit rate " + (number ? std::to_string(kilobits) + " kbit/s" : "\"" + trimmed + "\"") +
           " is not offered for " + ChannelWords(channelCount) + " (" + offered + " kbit/s)";
}

}  // namespace cli
