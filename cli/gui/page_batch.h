#pragma once
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "cli/gui/page_changes.h"
#include "cli/gui/page_editor.h"
#include "cli/gui/page_state.h"
#include "cli/gui/work_folder.h"
#include "cli/session/host_session.h"

namespace cli {

// The exports or the imports of the listed files, one batch at a time: planned from the settings view's
// choices, the page's options and each file's tag, then run on a thread of the batch's own, files in
// parallel, each file's progress and product recorded in the list.
class PageBatch {
public:
    PageBatch(HostSession& host, WorkFolder& folder, PageEditor& editor, PageList& list, PageChanges& changes,
              unsigned threadCount);
    // Waits for the running batch.
    ~PageBatch();
    PageBatch(const PageBatch&) = delete;
    PageBatch& operator=(const PageBatch&) = delete;

    // Exports the sound files or imports the MP3 files: file `fileId` alone, or (0) every file whose last
    // result was made otherwise. `shown` is what the page showed when the user asked (the settings, and
    // each file's rate under "files"): a difference from what would be used converts nothing. False
    // with a reason for the user.
    bool Start(bool exporting, int64_t fileId, const nlohmann::json& shown, std::string& error);

    // Under the host lock: what a file's export would be made with now, and its MP3's rate.
    struct FilePlan {
        ExportChoices choices;
        SourceAudio source;  // as the settings see it: mixed down where the options say
        int32_t rateHz = 0;
        std::string recipe;
    };
    static FilePlan PlanFile(PageEditor& editor, const ShownExportChoices& shown, const PageOptions& options,
                             const ListedFile& file, const PageTag& tag);

private:
    struct Plan;
    // Under the host lock: a job for each file; false with a reason when the settings refuse a file's
    // format or differ from what the page showed.
    bool PlanExports(Plan& plan, bool onlyChanged, const nlohmann::json& shown, std::string& error);
    bool PlanImports(Plan& plan, bool onlyChanged, const nlohmann::json& shown, std::string& error);
    // Under the list's mutex: the files wait for their conversion.
    void MarkWaiting(const Plan& plan);
    // Runs on a worker: one file's conversion, its progress and its product recorded for the page.
    void Convert(Plan& plan, size_t index);

    HostSession& host_;
    WorkFolder& folder_;
    PageEditor& editor_;
    PageList& list_;
    PageChanges& changes_;
    unsigned threadCount_;
    std::thread worker_;  // of the running or last batch; under the list's mutex
};

}  // namespace cli
