/*
 * Draws a one-line progress bar on standard error from counters that workers advance. Drawing
 * reads the counters, works out share, speed and time left, and overwrites the same line. Finish
 * erases that line so other output can take its place, and the next draw brings it back. The mutex
 * keeps drawing and erasing apart.
 */
#include "cli/console/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/console/standard_streams.h"

namespace cli {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr int kBarWidth = 30;

ProgressBar::ProgressBar(bool wanted, std::string label, int64_t totalUnits)
    : wanted_(wanted), label_(std::move(label)), totalUnits_(totalUnits), start_(std::chrono::steady_clock::now()) {}

bool ProgressBar::TerminalWanted(bool quiet) { return !quiet && isatty(STDERR_FILENO) == 1; }

namespace {

// Minutes and seconds, with hours in front once there are any.
std::string Clock(double seconds) {
    // Rounded to the nearest second: 59.6 gives "1:00", and 3725 gives "1:02:05".
    const int64_t total = int64_t(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", int(total / 3600), int(total / 60 % 60), int(total % 60));
    else std::snprintf(text, sizeof text, "%d:%02d", int(total / 60), int(total % 60));
    return text;
}

}  // namespace

void ProgressBar::Draw() {
    if (!wanted_ || totalUnits_ <= 0) return;
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    // Short runs end before this passes and never show a bar.
    if (elapsed < kQuietStart) return;
    std::lock_guard<std::mutex> lock(drawMutex_);
    // The counters are only for display and guard no other data, so relaxed loads are enough. The
    // clamp keeps the bar's two lengths from going negative.
    const double done = std::clamp(double(doneUnits_.load(std::memory_order_relaxed)) / double(totalUnits_), 0.0, 1.0);
    const int filled = int(done * kBarWidth);
    std::string bar(size_t(filled), '#');
    bar.append(size_t(kBarWidth - filled), '-');
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // Seconds of audio per second of run. The time left scales the time spent: 20 seconds for a
    // quarter done leaves 20 * 0.75 / 0.25 = 60.
    const double speed = double(audioMicroseconds_.load(std::memory_order_relaxed)) / 1e6 / seconds;
    // The time left at the pace so far; none to tell before anything is done.
    const std::string left = done > 0.0 ? Clock(seconds * (1.0 - done) / done) : "-:--";
    // The closing escape sequence clears the rest of the line, where a longer earlier one would
    // show through.
    PrintText(stderr, "\r%s [%s] %3d%%  %.1fx  ETA %s \033[K", label_.c_str(), bar.c_str(), int(done * 100.0), speed,
              left.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::Finish() {
    std::lock_guard<std::mutex> lock(drawMutex_);
    // Makes repeated calls harmless and writes no escape sequences where no bar was drawn.
    if (!drawn_) return;
    PrintText(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace cli
