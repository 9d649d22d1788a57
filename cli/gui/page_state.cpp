#include "cli/gui/page_state.h"

#include <algorithm>
#include <cmath>

#include "cli/gui/page_texts.h"

namespace cli {
namespace {

// Speed and time left are guesses until a conversion has run this long.
constexpr double kShortestTimedSeconds = 0.2;

const char* StatusName(FileStatus status) {
    static const char* const kNames[] = {"ready", "waiting", "running", "done", "failed"};
    return kNames[int(status)];
}

// Speed in seconds of sound a second and the seconds left, from what is done after `elapsed` seconds.
nlohmann::json Timing(double doneSeconds, double totalSeconds, double elapsed, bool over) {
    nlohmann::json timing = {{"speed", nullptr}, {"secondsLeft", nullptr}};
    if ((over ? elapsed <= 0 : elapsed < kShortestTimedSeconds) || doneSeconds <= 0) return timing;
    const double speed = doneSeconds / elapsed;
    timing["speed"] = std::round(speed * 10) / 10;
    timing["secondsLeft"] = over ? 0.0 : std::ceil(std::max(0.0, totalSeconds - doneSeconds) / speed);
    return timing;
}

nlohmann::json FileState(const ListedFile& file, PageClock::time_point now) {
    const double fraction = file.DoneFraction();
    const double elapsed = std::chrono::duration<double>(file.ended.value_or(now) - file.started).count();
    nlohmann::json entry = {
        {"id", file.id},
        {"name", file.name},
        {"kind", file.isMp3 ? "mp3" : "sound"},
        {"format", std::string(file.isMp3 ? "MP3, " : "") + ChannelWords(file.format.channelCount) + ", " +
                       Kilohertz(file.format.sampleRate) + ", " + Duration(file.Seconds())},
        {"status", StatusName(file.status)},
        {"progress", fraction},
        {"timing", file.status == FileStatus::kRunning || file.status == FileStatus::kDone
                       ? Timing(fraction * file.Seconds(), file.Seconds(), elapsed, file.status == FileStatus::kDone)
                       : nlohmann::json(nullptr)},
        {"error", file.error},
        {"tag", PageTagJson(file.tag)},
        {"tagKey", PageTagKey(file.tag)},
        {"result", nullptr},
        {"download", nullptr},
    };
    if (file.status == FileStatus::kDone) {
        entry["result"] = {{"format", file.product.format},
                           {"frames", file.product.frameCount},
                           {"bytes", file.product.byteCount},
                           {"name", file.product.name}};
        entry["download"] = "/api/download/" + std::to_string(file.id);
    }
    return entry;
}

// The batch's progress weighs each file by its length; its time runs until its last file ended.
nlohmann::json BatchState(const PageList& list, PageClock::time_point now) {
    double done = 0, total = 0;
    bool over = true;
    PageClock::time_point last = list.batchStarted;
    for (const auto& file : list.batchFiles) {
        done += file->DoneFraction() * file->Seconds();
        total += file->Seconds();
        over = over && file->ended;
        if (file->ended) last = std::max(last, *file->ended);
    }
    const double elapsed = std::chrono::duration<double>((over ? last : now) - list.batchStarted).count();
    nlohmann::json batch = Timing(done, total, elapsed, over);
    batch["progress"] = total > 0 ? done / total : 1.0;
    batch["running"] = !over;
    return batch;
}

}  // namespace

ListState DescribeList(const PageList& list, PageClock::time_point now) {
    ListState state;
    for (const auto& file : list.files) {
        (file->isMp3 ? state.anyMp3 : state.anySound) = true;
        if (file->status == FileStatus::kDone) state.anyResult = true;
        state.files.push_back(FileState(*file, now));
    }
    if (!list.batchFiles.empty()) state.batch = BatchState(list, now);
    return state;
}

}  // namespace cli
