#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "apphost/view.h"
#include "apphost/view_binding.h"
#include "base/ref_ptr.h"
#include "cli/session/export_settings.h"
#include "cli/gui/work_folder.h"
#include "cli/session/host_session.h"
#include "cli/files/pcm_file.h"
#include "cli/console/progress_bar.h"
#include "cli/tags/tag_fields.h"
#include "plugin/encoder_settings.h"

namespace cli {

// What the page works on: the files the user gave, each with its tag, the module's
// settings view for the first sound file's format, the tag editor while it is open
// (for one file, or for every file), and the exports and imports with their
// progress. Every operation is safe to call from the server's threads at once;
// module calls go under the host session's lock.
class GuiSession {
public:
    // A file larger than this is refused before its bytes are read.
    static constexpr int64_t kLargestUploadBytes = int64_t(4) << 30;
    static std::string UploadTooLarge(const std::string& clientName);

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
    // The module's editor for the file's tag; 0: fields typed go to every file.
    bool OpenTagEditor(int64_t fileId, std::string& error);
    // The id and the work folder path (a name of the program's) for a file about to be uploaded.
    int64_t ReserveUpload(const std::string& clientName, std::string& path);
    // Takes the uploaded file at `path` into the list, or removes it. `clientName` is only shown.
    bool AddFile(int64_t id, const std::string& clientName, const std::string& path, std::string& error);
    bool DismissError(int64_t fileId, std::string& error);
    bool Clear(std::string& error);
    bool StartExport(std::string& error);
    bool StartImport(std::string& error);
    // The page's own control beside the module's view: "cbr", "vbr" with a quality, "abr" with an average.
    bool SetEncoding(const std::string& mode, double quality, int32_t averageKbps, std::string& error);

    struct Download {
        std::string path;       // in the work folder
        std::string name;       // offered to the browser, UTF-8
        std::string plainName;  // the same in printable ASCII, for clients that know no other
        std::string contentType;
    };
    std::optional<Download> FindDownload(int64_t fileId);
    // Every result in one .zip, written into the work folder; the caller removes it when sent.
    std::optional<Download> MakeArchive(std::string& error);

    // Blocks until the state may have changed since `seen` (or the time is up, or the session is stopping);
    // returns the current change count.
    uint64_t WaitForChange(uint64_t seen, std::chrono::milliseconds timeout);
    // Wakes every waiter for good: the server is going away.
    void Stop();
    bool Stopping() const { return stopping_; }

private:
    enum class Status { kReady, kWaiting, kRunning, kDone, kFailed };
    struct File;
    struct Batch;
    struct Product;
    using Clock = std::chrono::steady_clock;

    void Changed();
    // Under the host lock: the settings and their view for the first sound file's format.
    bool ShowSettingsFor(const PcmFormat& format, std::string& error);
    // Under the host lock: the rate the user chose, else the source's, whenever the bit rate offers it.
    void ReturnSampleRate();
    // Under the host lock: a bit rate typed into the box that the slider does not offer, as the
    // command line words it with the nearest offered; empty when offered.
    std::string BitRateRefusal(const std::string& typed) const;
    // Under the host lock: opens the module's editor through the view's button and types `fields`
    // into it, every other field emptied.
    bool OpenEditorWith(const TagFields& fields, std::string& error);
    void CloseEditor();
    void CloseViews();
    bool StartBatch(bool exporting, std::string& error);
    // A job for each file of the batch; false with a reason when the settings refuse a file's format.
    bool PlanExports(Batch& batch, std::string& error);
    void PlanImports(Batch& batch);
    // Runs on a worker: one file's conversion, its progress and its product recorded for the page.
    void Convert(Batch& batch, size_t index);

    HostSession& host_;
    WorkFolder& folder_;
    unsigned threadCount_;
    std::vector<std::string> genres_;  // what the module's editor offers

    // Under the host lock.
    RefPtr<IEncoderSettings> settings_;
    RefPtr<apphost::View> view_;
    std::string viewId_;
    SourceAudio viewSource_;
    EncodingChoice encoding_;  // the page's control; the settings learn it with the source
    double shownQuality_ = 4.0;       // what the control shows while another mode is chosen
    int32_t shownAverageKbps_ = 128;
    int32_t chosenSampleRate_ = 0;    // the user's pick in the menu; 0: the source's
    std::string bitRateRefusal_;      // shown beside the box until a bit rate is taken
    RefPtr<apphost::View> editor_;
    std::string editorId_;
    int64_t editorFileId_ = 0;        // 0: every file
    std::set<std::string> editorChanged_;  // the fields the user changed in the editor
    int64_t nextViewNumber_ = 1;

    // Under mutex_.
    std::mutex mutex_;
    std::vector<std::shared_ptr<File>> files_;
    int64_t nextFileId_ = 1;
    int64_t nextArchiveNumber_ = 1;
    bool busy_ = false;
    Clock::time_point batchStarted_;
    std::vector<std::shared_ptr<File>> batchFiles_;  // of the running or last batch
    std::thread worker_;  // of the running or last batch

    std::mutex changeMutex_;
    std::condition_variable changed_;
    uint64_t changeCount_ = 0;
    std::atomic<bool> stopping_{false};
};

}  // namespace cli
