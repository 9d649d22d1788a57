#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/console/progress_bar.h"
#include "cli/files/pcm_file.h"
#include "cli/gui/page_file_tag.h"
#include "cli/gui/page_options.h"
#include "cli/tags/file_tags.h"

namespace cli {

using PageClock = std::chrono::steady_clock;

enum class FileStatus { kReady, kWaiting, kRunning, kDone, kFailed };

// What a file's last conversion made.
struct FileProduct {
    std::string path;       // in the work folder
    std::string name;       // offered to the browser, UTF-8
    std::string plainName;  // the same in printable ASCII
    std::string format;     // as the page shows it
    int64_t frameCount = 0, byteCount = 0;
    std::string recipe;  // what the conversion was made with (PageRecipe): the same again makes the same file
};

// A file the user gave the page.
struct ListedFile {
    int64_t id = 0;
    std::string name;  // the page's name, shown only
    std::string path;  // the upload in the work folder
    bool isMp3 = false;
    PcmFormat format;
    SourceTags source;  // a sound file's own tags, carried as export carries them
    PageTag tag;        // the source's, then as the user edited them; an MP3 file's tags as they stand

    FileStatus status = FileStatus::kReady;
    std::unique_ptr<ProgressBar> progress;  // of the running or last conversion
    PageClock::time_point started;          // of the running or last conversion
    std::optional<PageClock::time_point> ended;
    std::string error;
    FileProduct product;

    double Seconds() const { return format.sampleRate > 0 ? double(format.frameCount) / format.sampleRate : 0.0; }
    double DoneFraction() const { return progress ? double(progress->DoneUnits()) / FileProgress::kUnitsPerFile : 0.0; }
};

// The page's files and its batch; every member under `mutex`.
struct PageList {
    std::mutex mutex;
    std::vector<std::shared_ptr<ListedFile>> files;
    int64_t nextFileId = 1;
    int64_t nextArchiveNumber = 1;
    PageOptions options;  // the page's choices beside the module's view
    bool busy = false;    // a batch runs
    PageClock::time_point batchStarted;
    std::vector<std::shared_ptr<ListedFile>> batchFiles;  // of the running or last batch
};

// A file the browser may fetch.
struct PageDownload {
    std::string path;       // in the work folder
    std::string name;       // offered to the browser, UTF-8
    std::string plainName;  // the same in printable ASCII, for clients that know no other
    std::string contentType;
};

// The list as the page's state gives it, with what kinds of file it holds.
struct ListState {
    nlohmann::json files = nlohmann::json::array();
    nlohmann::json batch = nullptr;  // the last batch's progress and timing; null before the first
    bool anySound = false, anyMp3 = false, anyResult = false;
};
// Under the list's mutex.
ListState DescribeList(const PageList& list, PageClock::time_point now);

}  // namespace cli
