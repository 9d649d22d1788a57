/*
 * Counts the files of a run as they end and prints their results from any thread. One mutex guards
 * the counters and keeps one file's JSON object and its text line together. Before a line is
 * printed the progress bar is cleared, so the two do not mix on the terminal. Workers can ask
 * whether to stop, and Finish turns the counts into the exit status.
 */
#include "cli/console/batch_report.h"

#include "cli/console/interruption.h"
#include "cli/console/json_lines.h"
#include "cli/console/standard_streams.h"

namespace cli {

BatchReport::BatchReport(FILE* summaries, const RunOptions& options, size_t fileCount)
    : summaries_(options.json ? stderr : summaries),
      quiet_(options.quiet),
      json_(options.json),
      strict_(options.strict),
      fileCount_(fileCount) {}

// The caller must hold mutex_. The public methods lock it before they call here, and it cannot be
// locked twice by one thread.
void BatchReport::Print(FILE* to, const std::string& line) {
    // The bar is drawn again on its next turn, below the line.
    if (progress_) progress_->Finish();
    PrintText(to, "%s\n", line.c_str());
    std::fflush(to);
}

void BatchReport::PrintJson(nlohmann::ordered_json& file, const char* status) {
    if (!json_) return;
    if (progress_) progress_->Finish();
    file["status"] = status;
    PrintJsonLine(file);
}

void BatchReport::Succeeded(const std::string& summary, nlohmann::ordered_json file) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++endedCount_;
    // The JSON object is printed even when quiet, which silences only the summary.
    PrintJson(file, "done");
    if (!quiet_) Print(summaries_, summary);
}

void BatchReport::Warned(const std::string& warning) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changes no count, so a warning affects neither the exit status nor a strict run.
    Print(stderr, "mp3host: warning: " + warning);
}

void BatchReport::Failed(const std::string& error, nlohmann::ordered_json file) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++endedCount_;
    ++failureCount_;
    // Files that end because the run was interrupted are told once, by Finish.
    if (Interrupted()) return;
    // Added here so that callers pass only the file's own details; the status follows as the last
    // key.
    file["error"] = error;
    PrintJson(file, "failed");
    Print(stderr, "mp3host: " + error);
}

void BatchReport::Skipped(nlohmann::ordered_json file) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without this, Finish would count a skipped file among those not converted.
    ++endedCount_;
    PrintJson(file, "skipped");
}

bool BatchReport::Stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Interrupted() || (strict_ && failureCount_ > 0);
}

int BatchReport::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress_) progress_->Finish();
    if (Interrupted()) {
        PrintText(stderr, "mp3host: interrupted; unfinished files were not written\n");
        // An interruption outranks failures: SIGINT, signal 2, gives 130 even if files failed
        // before it.
        return kExitSignalBase + InterruptingSignal();
    }
    if (failureCount_ == 0) return kExitSuccess;
    if (fileCount_ > 1) {
        std::string left;
        // With 10 files, 4 ended and 1 of them failed, the line says 1 of 10 failed and 6 not
        // converted.
        if (endedCount_ < fileCount_)
            left = "; " + std::to_string(fileCount_ - endedCount_) +
                   " not converted (--strict stops at the first failure)";
        PrintText(stderr, "mp3host: %zu of %zu files failed%s\n", failureCount_, fileCount_, left.c_str());
    }
    return kExitFailure;
}

}  // namespace cli
