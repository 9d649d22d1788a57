#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apphost/view.h"
#include "apphost/view_binding.h"
#include "base/ref_ptr.h"
#include "cli/files/pcm_file.h"
#include "cli/session/encoding_mode.h"
#include "cli/session/export_settings.h"
#include "cli/session/host_session.h"
#include "cli/tags/tag_fields.h"
#include "plugin/encoder_settings.h"

namespace cli {

// The choices the settings view shows, for the files of a batch.
struct ShownExportChoices {
    ExportChoices choices;     // without a rate or a tag
    SourceAudio viewSource;    // the format the view was made for
    int32_t shownRateHz = 0;   // the view's rate menu, when it is enabled
    int32_t chosenRateHz = 0;  // the user's pick in the menu; 0: the source's

    // Files of the view's format at the rate the view shows, others at the rate the user chose, or else
    // at their own (or the nearest offered).
    ExportChoices For(const SourceAudio& source) const;
};

// The fields the user changed in the tag editor, with their values, and the file they go to (0: every file).
struct EditorFields {
    int64_t fileId = 0;
    std::vector<std::pair<std::string, std::string>> changed;
};

// The module's settings and their view for the first sound file's format, the page's encoding control
// beside it, and the module's tag editor while it is open (for one file, or for every file). Construction
// and destruction take the host session's lock; every other call is made under it.
class PageEditor {
public:
    explicit PageEditor(HostSession& host);
    // Closes the dialog and the view, releases the settings.
    ~PageEditor();
    PageEditor(const PageEditor&) = delete;
    PageEditor& operator=(const PageEditor&) = delete;

    // What the module's editor offers; the same for the whole session.
    const std::vector<std::string>& Genres() const { return genres_; }
    bool HasSettingsView() const { return bool(view_); }
    // The settings view or the editor has that id.
    bool Shows(const std::string& viewId) const { return Find(viewId) != nullptr; }
    // The views' part of the page's state; the settings view only while a sound file is listed.
    nlohmann::json State(bool anySound);
    std::optional<std::string> ViewHtml(const std::string& viewId);

    // An action on a view that Shows; false with a one-line reason. A bit rate typed that is not offered
    // is taken as an answer: the state shows its refusal beside the box.
    bool Act(const std::string& viewId, const apphost::UserAction& action, std::string& error);
    // The module's editor with `fields` typed into it, every other field emptied; for file `fileId`, 0: every file.
    bool OpenTagEditor(int64_t fileId, const TagFields& fields, std::string& error);
    // Closes the editor; `edited` gets what the user changed in it.
    bool CloseDialog(const std::string& viewId, EditorFields& edited, std::string& error);
    // The settings and their view for a sound file's format.
    bool ShowSettingsFor(const PcmFormat& format, std::string& error);
    // A file that brings a tag gets it written; the box shows that, and unticked writes none.
    void TickAddTag();
    void SetEncoding(const EncodingChoice& choice);
    // A value of the encoding control that was refused: shown beside it, and nothing is converted while it is.
    void RefuseEncoding(const std::string& refusal) { encodingRefusal_ = refusal; }
    // The page's rate menu: 0 for each file's own rate, else one the view's menu offers; false with a reason.
    bool ChooseRate(int32_t sampleRateHz, std::string& error);
    // Why nothing can be exported now (a value refused beside its box); empty when something can.
    std::string ExportBlock() const;
    // The rate the MP3 of `source` gets with `choices`, as the settings make it; 0 when they refuse it.
    int32_t PlannedRate(const SourceAudio& source, ExportChoices choices);
    // Forgets what the listed files had: their tags (also from the module's record), the rate chosen for them.
    void ForgetFiles();
    bool ShownChoices(ShownExportChoices& shown, std::string& error);

private:
    // The settings view or the editor by its id; null when neither has it.
    apphost::View* Find(const std::string& viewId) const;
    // The rate the user chose, else the source's, whenever the bit rate offers it.
    void ReturnSampleRate();
    // The refusal of a bit rate typed into the box, for the slider's entries and the view's channels.
    std::string BitRateRefusal(const std::string& typed) const;
    // Opens the module's editor through the view's button and types `fields` into it, every other field emptied.
    bool OpenEditorWith(const TagFields& fields, std::string& error);
    void CloseEditor();
    void CloseViews();

    HostSession& host_;
    std::vector<std::string> genres_;  // what the module's editor offers

    RefPtr<IEncoderSettings> settings_;
    RefPtr<apphost::View> view_;
    std::string viewId_;
    SourceAudio viewSource_;
    EncodingChoice encoding_;    // the page's control; the settings learn it with the source
    double shownQuality_ = 4.0;  // what the control shows while another mode is chosen
    int32_t shownAverageKbps_ = 128;
    int32_t chosenSampleRate_ = 0;                 // the user's pick in the menu; 0: the source's
    std::string bitRateRefusal_;                   // shown beside the box until a bit rate is taken
    std::string encodingRefusal_;                  // shown beside the encoding control until a value is taken
    std::map<std::string, int32_t> plannedRates_;  // by the source and the choices that give the rate
    RefPtr<apphost::View> editor_;
    std::string editorId_;
    int64_t editorFileId_ = 0;             // 0: every file
    std::set<std::string> editorChanged_;  // the fields the user changed in the editor
    int64_t nextViewNumber_ = 1;
};

// A bit rate typed into the box that the slider does not offer (`offeredKbps`, rising), as the command line
// words it with the nearest offered; empty when offered, or when nothing is.
std::string BitRateRefusal(const std::vector<std::string>& offeredKbps, const std::string& typed, int32_t channelCount);

// The page's encoding control: "cbr", "vbr" with a quality, "abr" with an average; false with a reason.
bool ParseEncoding(const std::string& mode, double quality, int32_t averageKbps, EncodingChoice& choice,
                   std::string& error);

}  // namespace cli
