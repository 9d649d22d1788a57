#pragma once
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/console/progress_bar.h"
#include "cli/console/run_options.h"

namespace cli {

// The results of a run over files, told as each file ends, from any thread: a
// summary line (unless quiet), a warning, or the file's failure, which ends
// only that file. With --strict the first failure stops the run: files not yet
// begun are left. Finish gives the count of failures and the exit status.
// With --json each file's end is also one JSON object on standard output: the
// `file` object the caller gives (its names and what it came to) with its
// "status" ("done", "failed" with the "error", "skipped"); summaries then go to
// standard error.
class BatchReport {
public:
    // `summaries`: standard output, or standard error when the output goes there; `fileCount`: the files
    // the run is to convert.
    BatchReport(FILE* summaries, const RunOptions& options, size_t fileCount);
    // Lines are then printed above the bar.
    void SetProgressBar(ProgressBar* progress) { progress_ = progress; }

    void Succeeded(const std::string& summary, nlohmann::ordered_json file = nlohmann::ordered_json::object());
    void Warned(const std::string& warning);
    void Failed(const std::string& error, nlohmann::ordered_json file = nlohmann::ordered_json::object());
    // A file left as it is (-n): it counts as ended.
    void Skipped(nlohmann::ordered_json file = nlohmann::ordered_json::object());

    // Whether files not yet begun should be left: an interruption, or a failure with --strict.
    bool Stopped() const;
    // Tells the count of failures when several files were run and any failed, and gives the exit
    // status: 0, 1 when any failed, 128 + the signal when interrupted.
    int Finish();

private:
    void Print(FILE* to, const std::string& line);
    void PrintJson(nlohmann::ordered_json& file, const char* status);

    FILE* summaries_;
    bool quiet_;
    bool json_;
    bool strict_;
    size_t fileCount_;
    ProgressBar* progress_ = nullptr;
    mutable std::mutex mutex_;
    size_t endedCount_ = 0;
    size_t failureCount_ = 0;
};

}  // namespace cli
