#pragma once

namespace cli {

// What every conversion command shares.
struct RunOptions {
    bool quiet = false;        // no summaries, no progress bar
    unsigned threadCount = 0;  // 0: one per core
};

// Exit statuses.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// 128 + the signal, as shells report a program ended by one.
constexpr int kExitSignalBase = 128;

}  // namespace cli
