/*
 * Turns the inputs and the output name of a conversion into one target path per input, and refuses
 * clashes before anything is written. Paths are compared by a resolved identity, not by their
 * spelling, so "a.wav" and "./a.wav" count as the same file. The check covers the targets against
 * the inputs and against each other.
 */
#include "cli/output_targets.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

namespace cli {

namespace fs = std::filesystem;

bool CheckReadable(const std::string& path, std::string& error) {
    std::error_code code;
    // Asked first because opening a folder read-only can succeed on POSIX systems, and the open
    // below would then accept it.
    if (fs::is_directory(path, code)) {
        error = path + ": is a folder, not a file";
        return false;
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    close(descriptor);
    return true;
}

namespace {

// The same file under two names counts as one.
std::string Identity(const std::string& path) {
    std::error_code code;
    // weakly_canonical also takes a path whose last parts do not exist yet, as a new output's do
    // not. If resolving fails, the path as given stands for itself.
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, code), code);
    return code ? path : canonical.string();
}

}  // namespace

bool ResolveOutputTargets(const std::vector<std::string>& inputs, const std::string& output,
                          const std::string& extension, std::vector<std::string>& targets, std::string& error) {
    targets.clear();
    std::error_code code;
    const bool intoFolder =
        inputs.size() > 1 || fs::is_directory(output, code) || (!output.empty() && output.back() == '/');
    if (intoFolder) {
        if (!fs::is_directory(output, code)) {
            fs::create_directories(output, code);
            if (code) {
                error = "cannot make the folder " + output + ": " + code.message();
                return false;
            }
        }
        // "a/song.mp3" into "out" with ".wav" gives "out/song.wav". The input's folder is dropped,
        // so "b/song.mp3" gives the same target and is refused below.
        for (const std::string& input : inputs)
            targets.push_back((fs::path(output) / fs::path(input).stem()).string() + extension);
    } else {
        // A single file is taken as named; the extension is not added.
        targets.push_back(output);
    }

    // The set holds the inputs together, so a target is refused when it is another input's file as
    // well as its own.
    std::set<std::string> inputIdentities;
    for (const std::string& input : inputs) inputIdentities.insert(Identity(input));
    std::set<std::string> seen;
    for (const std::string& target : targets) {
        const std::string identity = Identity(target);
        if (inputIdentities.count(identity)) {
            error = target + ": is one of the inputs; choose another output";
            return false;
        }
        // insert reports false when an earlier target had this identity.
        if (!seen.insert(identity).second) {
            error = "two inputs would both be written to " + target;
            return false;
        }
    }
    return true;
}

}  // namespace cli
