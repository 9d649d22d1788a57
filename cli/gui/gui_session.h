#pragma once
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "apphost/view_binding.h"
#include "cli/gui/page_batch.h"
#include "cli/gui/page_changes.h"
#include "cli/gui/page_editor.h"
#include "cli/gui/page_state.h"
#include "cli/gui/work_folder.h"
#include "cli/session/host_session.h"

namespace cli {

// What the page works on: the files the user gave, each with its tag, the module's
// settings view for the first sound file's format, the tag editor while it is open
// (for one file, or for every file), and the exports and imports with their
// progress. Every operation is safe to call from the server's threads at once;
// module calls go under the host session's lock.
class GuiSession {
public:
    GuiSession(HostSession& host, WorkFolder& folder, unsigned threadCount);
    // Waits for running conversions, closes the dialog and the view, releases the settings.
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

    // Everything the page shows (files, the settings view's and the editor's state, what can be done).
    nlohmann::json State();
    // The HTML of an open view, by the id the state gives it.
    std::optional<std::string> ViewHtml(const std::string& viewId);

    // Each returns false with a one-line reason for the user.
    bool Act(const std::string& viewId, const apphost::UserAction& action, std::string& error);
    // Closes the editor; the fields the user changed in it go to the files it was opened for.
    bool CloseDialog(const std::string& viewId, std::string& error);
    // The module's ID3v1 editor: fields typed there go to every sound file (`fileId` 0; a file's own
    // tag is the page's editor's).
    bool OpenTagEditor(int64_t fileId, std::string& error);
    // The page's editor: a sound file's tag, its fields as the page sent them. False with the field
    // refused (its JSON name, or empty) and a reason.
    bool SaveTag(int64_t fileId, const nlohmann::json& fields, std::string& field, std::string& error);
    // A JPEG or PNG front cover for a sound file, or none.
    bool SetCover(int64_t fileId, std::string bytes, std::string& error);
    bool RemoveCover(int64_t fileId, std::string& error);
    // A listed file's front cover, with its type, for the page to show.
    std::shared_ptr<const Picture> Cover(int64_t fileId);
    // Takes a file out of the list, with its upload and its result; not while it is being converted.
    bool RemoveFile(int64_t fileId, std::string& error);
    // The page's choices beside the module's view (PageOptions' members).
    bool SetOptions(const nlohmann::json& options, std::string& error);
    // The page's rate menu: 0 for each file's own rate.
    bool ChooseRate(int32_t sampleRateHz, std::string& error);
    // The id and the work folder path (a name of the program's) for a file about to be uploaded.
    int64_t ReserveUpload(const std::string& clientName, std::string& path);
    // Takes the uploaded file at `path` into the list, or removes it. `clientName` is only shown.
    bool AddFile(int64_t id, const std::string& clientName, const std::string& path, std::string& error);
    bool DismissError(int64_t fileId, std::string& error);
    bool Clear(std::string& error);
    // File `fileId`, or (0) every file not converted with what the page shows; `shown` is what it shows.
    bool StartExport(int64_t fileId, const nlohmann::json& shown, std::string& error);
    bool StartImport(int64_t fileId, const nlohmann::json& shown, std::string& error);
    // The page's own control beside the module's view: "cbr", "vbr" with a quality, "abr" with an average.
    // A value out of range is answered in the state, beside the control, and stops the conversions.
    bool SetEncoding(const std::string& mode, double quality, int32_t averageKbps, std::string& error);

    std::optional<PageDownload> FindDownload(int64_t fileId);
    // Every result in one .zip, written into the work folder; the caller removes it when sent.
    std::optional<PageDownload> MakeArchive(std::string& error);

    // Blocks until the state may have changed since `seen` (or the time is up, or the session is stopping);
    // returns the current change count.
    uint64_t WaitForChange(uint64_t seen, std::chrono::milliseconds timeout);
    // Wakes every waiter for good: the server is going away.
    void Stop();
    bool Stopping() const { return changes_.Stopping(); }

private:
    // Under the list's mutex: the listed file, or null.
    ListedFile* FindFile(int64_t fileId);
    // The same for a sound file, or null with a reason for the user.
    ListedFile* FindSoundFile(int64_t fileId, std::string& error);
    // Per file, what it would get now: its rate, whether its result is up to date; under the host lock.
    void DescribePlans(const std::vector<std::shared_ptr<ListedFile>>& files, const PageOptions& options,
                       nlohmann::json& entries, bool& anyStale, bool& anyMp3Stale);

    HostSession& host_;
    WorkFolder& folder_;
    PageChanges changes_;
    PageList list_;
    PageEditor editor_;  // under the host lock
    // Declared last, so gone first: its worker uses the host, the list and the changes.
    PageBatch batch_;
};

}  // namespace cli
