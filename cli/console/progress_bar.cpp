#include "cli/console/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace cli {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr int kBarWidth = 30;

ProgressBar::ProgressBar(bool wanted, std::string label, int64_t totalUnits)
    : wanted_(wanted), label_(std::move(label)), totalUnits_(totalUnits), start_(std::chrono::steady_clock::now()) {}

bool ProgressBar::TerminalWanted(bool quiet) { return !quiet && isatty(STDERR_FILENO) == 1; }

void ProgressBar::Draw() {
    if (!wanted_ || totalUnits_ <= 0) return;
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    if (elapsed < kQuietStart) return;
    const double done = std::clamp(double(doneUnits_.load(std::memory_order_relaxed)) / double(totalUnits_), 0.0, 1.0);
    const int filled = int(done * kBarWidth);
    std::string bar(size_t(filled), '#');
    bar.append(size_t(kBarWidth - filled), '-');
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::fprintf(stderr, "\r%s [%s] %3d%%  %.1f s ", label_.c_str(), bar.c_str(), int(done * 100.0), seconds);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace cli
