#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apphost/view.h"
#include "apphost/view_binding.h"
#include "base/ref_ptr.h"
#include "cli/export_settings.h"
#include "cli/gui/work_folder.h"
#include "cli/host_session.h"
#include "cli/files/pcm_file.h"
#include "cli/console/progress_bar.h"
#include "module/interfaces/encoder_settings.h"

namespace cli {

// What the page works on: the files the user gave, the module's settings view
// for the first sound file's format, the tag editor while it is open, and the
// exports and imports with their progress. Every operation is safe to call from
// the server's threads at once; module calls go under the host session's lock.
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
    bool CloseDialog(const std::string& viewId, std::string& error);
    // `clientName` is only shown; the file is kept under a name of the program's.
    bool AddFile(const std::string& clientName, const std::string& bytes, std::string& error);
    bool Clear(std::string& error);
    bool StartExport(std::string& error);
    bool StartImport(std::string& error);
    // The page's own control beside the module's view: "cbr", "vbr" with a quality, "abr" with an average.
    bool SetEncoding(const std::string& mode, double quality, int32_t averageKbps, std::string& error);

    struct Download {
        std::string path;  // in the work folder
        std::string name;  // offered to the browser
        std::string contentType;
    };
    std::optional<Download> FindDownload(int64_t fileId);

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

    void Changed();
    // Under the host lock: the settings and their view for the first sound file's format.
    bool ShowSettingsFor(const PcmFormat& format, std::string& error);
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

    // Under the host lock.
    RefPtr<IEncoderSettings> settings_;
    RefPtr<apphost::View> view_;
    std::string viewId_;
    SourceAudio viewSource_;
    EncodingChoice encoding_;  // the page's control; the settings learn it with the source
    double shownQuality_ = 4.0;       // what the control shows while another mode is chosen
    int32_t shownAverageKbps_ = 128;
    RefPtr<apphost::View> editor_;
    std::string editorId_;
    int64_t nextViewNumber_ = 1;

    // Under mutex_.
    std::mutex mutex_;
    std::vector<std::shared_ptr<File>> files_;
    int64_t nextFileId_ = 1;
    bool busy_ = false;
    std::thread worker_;  // of the running or last batch

    std::mutex changeMutex_;
    std::condition_variable changed_;
    uint64_t changeCount_ = 0;
    std::atomic<bool> stopping_{false};
};

}  // namespace cli
