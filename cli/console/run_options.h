#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/console/standard_streams.h"

namespace cli {

// What to do with an output file that exists already.
enum class OverwritePolicy {
    kAsk,      // ask on a terminal; elsewhere keep it and fail
    kReplace,  // -y
    kKeep,     // -n: never replace; the file is skipped with a message
};

// What every conversion command shares.
struct RunOptions {
    bool quiet = false;        // no summaries, no progress bar
    bool json = false;         // one JSON object per file on standard output
    unsigned threadCount = 0;  // 0: one per core
    OverwritePolicy overwrite = OverwritePolicy::kAsk;
    bool strict = false;  // a damaged or truncated input fails the run instead of a warning
    std::optional<uint64_t>
        spoolLimitBytes;  // the most of a pipe kept to be read; default: the free space less a margin
};

// Exit statuses.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// 128 + the signal, as shells report a program ended by one.
constexpr int kExitSignalBase = 128;

// One line on standard error, under the program's name.
inline void PrintError(const std::string& message) { PrintText(stderr, "mp3host: %s\n", message.c_str()); }
inline void PrintWarning(const std::string& message) { PrintText(stderr, "mp3host: warning: %s\n", message.c_str()); }

}  // namespace cli
