#pragma once
#include <cstddef>
#include <string>
#include <thread>

#include "cli/gui/page_changes.h"
#include "cli/gui/page_editor.h"
#include "cli/gui/page_state.h"
#include "cli/gui/work_folder.h"
#include "cli/session/host_session.h"

namespace cli {

// The exports or the imports of the listed files, one batch at a time: planned from the settings view's
// choices and each file's tag, then run on a thread of the batch's own, files in parallel, each file's
// progress and product recorded in the list.
class PageBatch {
public:
    PageBatch(HostSession& host, WorkFolder& folder, PageEditor& editor, PageList& list, PageChanges& changes,
              unsigned threadCount);
    // Waits for the running batch.
    ~PageBatch();
    PageBatch(const PageBatch&) = delete;
    PageBatch& operator=(const PageBatch&) = delete;

    // Exports the sound files or imports the MP3 files; false with a reason for the user.
    bool Start(bool exporting, std::string& error);

private:
    struct Plan;
    // Under the host lock: a job for each file; false with a reason when the settings refuse a file's format.
    bool PlanExports(Plan& plan, std::string& error);
    void PlanImports(Plan& plan);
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
