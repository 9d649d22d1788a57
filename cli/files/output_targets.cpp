/*
 * Decides where each input of a command is written and which of those writes go ahead.
 * PlanConversions turns the inputs and the output argument into a list of conversions, and refuses
 * the whole run at the first problem. The later steps work on that list through its flags:
 * SettleExistingTargets marks what is replaced, kept or failed, and MakeTargetFolders then makes
 * folders for what is left. A trouble there ends one conversion, told through the BatchReport,
 * while the others go on.
 */
#include "cli/files/output_targets.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>

#include "cli/console/interruption.h"
#include "cli/console/standard_streams.h"
#include "cli/files/folder_walk.h"
#include "cli/files/input_file.h"

namespace cli {

namespace fs = std::filesystem;

std::string InputName(const std::string& input) {
    return input == InputFile::kStandardStream ? "standard input" : input;
}

std::string TargetName(const std::string& target) {
    return target == InputFile::kStandardStream ? "standard output" : target;
}

nlohmann::ordered_json ConversionJson(const Conversion& conversion) {
    return {{"file", InputName(conversion.input)}, {"output", TargetName(conversion.target)}};
}

namespace {

// The files of a folder's tree that the command takes, sorted, each with its path under the folder.
bool FilesToConvert(const std::string& folder, const ConversionKind& kind,
                    std::vector<std::pair<std::string, fs::path>>& files, Failure& failure) {
    std::vector<std::string> found;
    std::string error;
    if (!WalkFolder(folder, kind.inputExtensions, found, error)) return failure.Set(FailureKind::kUnreadable, error);
    // The walk's paths start with the folder as given, then a separator (none more when the folder ends in one).
    for (std::string& path : found) {
        // "music" with "music/a/b.wav" starts at 5 and steps over the '/' to give "a/b.wav";
        // "music/" starts at 6 and finds nothing to step over. A separator left in front would
        // make the path absolute, and joining it to the output folder would then drop that folder.
        size_t start = folder.size();
        while (start < path.size() && (path[start] == '/' || path[start] == char(fs::path::preferred_separator)))
            ++start;
        fs::path relative = PathFromUtf8(path.substr(start));
        files.emplace_back(std::move(path), std::move(relative));
    }
    return true;
}

}  // namespace

// Whatever is not a folder is passed on unchecked, a missing path or "-" included, and
// `extensions` does not filter it. Inputs are taken in the order given, and `files` is not cleared
// first.
bool ListInputFiles(const std::vector<std::string>& inputs, const std::vector<std::string>& extensions,
                    std::vector<std::string>& files, Failure& failure) {
    for (const std::string& input : inputs) {
        if (KindOfPath(input) != PathKind::kFolder) {
            files.push_back(input);
            continue;
        }
        std::string error;
        if (!WalkFolder(input, extensions, files, error)) return failure.Set(FailureKind::kUnreadable, error);
    }
    return true;
}

// Needs at least one input. The list is built first and checked afterwards as a whole, because a
// clash can lie between any two entries. After a false return `conversions` may hold part of a
// plan and must not be used.
bool PlanConversions(const std::vector<std::string>& inputs, const std::string& output, const ConversionKind& kind,
                     std::vector<Conversion>& conversions, Failure& failure) {
    conversions.clear();
    const bool anyFolder = std::any_of(inputs.begin(), inputs.end(),
                                       [](const std::string& input) { return KindOfPath(input) == PathKind::kFolder; });
    const bool toStandardOutput = output == InputFile::kStandardStream;
    // The trailing '/' lets one input ask for a folder that does not exist yet: "a.wav" to "out/"
    // gives a file inside it, while "a.wav" to a missing "out" writes a file of that name.
    const bool intoFolder =
        !toStandardOutput && (inputs.size() > 1 || anyFolder || KindOfPath(output) == PathKind::kFolder ||
                              (!output.empty() && output.back() == '/'));
    if (toStandardOutput && (inputs.size() > 1 || anyFolder))
        return failure.Set(FailureKind::kRefused,
                           "standard output takes one file: give one input, or a folder as the output");
    if (!intoFolder) {
        // A bare name such as "song.mp3" has an empty parent, which means the current folder and
        // so counts as existing.
        const std::string folder = Utf8FromPath(PathFromUtf8(output).parent_path());
        const PathKind folderKind = folder.empty() ? PathKind::kFolder : KindOfPath(folder);
        if (!toStandardOutput && folderKind != PathKind::kFolder) {
            if (folderKind != PathKind::kMissing)
                return failure.Set(FailureKind::kRefused, output + ": " + folder + " is not a folder");
            return failure.Set(FailureKind::kRefused, output + ": no such folder " + folder);
        }
        conversions.push_back({inputs.front(), output});
    } else {
        // A name of a sound file is taken for a mistake, not for a folder to make.
        const PathKind outputKind = KindOfPath(output);
        // With ".mp3" as the target extension, two inputs and a missing "all.mp3" are refused, but
        // "all.mp3/" or an existing folder of that name is accepted.
        const bool fileName =
            outputKind == PathKind::kMissing && output.back() != '/' &&
            (HasExtension(output, {kind.targetExtension}) || HasExtension(output, kind.refusedExtensions));
        if ((outputKind != PathKind::kMissing && outputKind != PathKind::kFolder) || fileName) {
            return failure.Set(FailureKind::kRefused,
                               output + ": is " + (fileName ? "a file name" : "a file") +
                                   "; an input folder or several inputs need a folder as the output");
        }
        for (const std::string& input : inputs) {
            if (input == InputFile::kStandardStream)
                return failure.Set(FailureKind::kRefused,
                                   "standard input has no name to write under in a folder: "
                                   "give a file or - as the output");
            // Fresh for each input, so the test for an empty folder concerns this one and not the
            // run so far.
            std::vector<std::pair<std::string, fs::path>> files;
            if (KindOfPath(input) == PathKind::kFolder) {
                if (!FilesToConvert(input, kind, files, failure)) return false;
                if (files.empty()) return failure.Set(FailureKind::kRefused, input + ": holds no file to convert");
            } else {
                // The folders of a single file are dropped: "x/a.wav" and "y/a.wav" both become
                // "a.wav", a clash that the check on targets below refuses.
                files.emplace_back(input, PathFromUtf8(input).filename());
            }
            for (const auto& [path, relative] : files) {
                fs::path target = PathFromUtf8(output) / relative;
                // Just the last extension changes, so "live.2.wav" becomes "live.2.mp3". "a.wav"
                // and "a.flac" side by side end up with one target.
                target.replace_extension(kind.targetExtension);
                conversions.push_back({path, Utf8FromPath(target)});
            }
        }
    }

    // All inputs are gathered before any target is looked at, since the first target may be the
    // last input.
    std::set<std::string> inputIdentities;
    for (const Conversion& conversion : conversions) inputIdentities.insert(PathIdentity(conversion.input));
    std::set<std::string> seen;
    for (const Conversion& conversion : conversions) {
        if (conversion.target == InputFile::kStandardStream) continue;
        const std::string identity = PathIdentity(conversion.target);
        // Standard input is planned alone, as the folder branch refuses it, so there is no input
        // file to protect.
        if (conversion.input != InputFile::kStandardStream && inputIdentities.count(identity))
            return failure.Set(FailureKind::kRefused,
                               conversion.target + ": is one of the inputs; choose another output");
        if (!seen.insert(identity).second)
            return failure.Set(FailureKind::kRefused, "two inputs would both be written to " + conversion.target);
    }
    // Targets in a folder were given the right extension above; a single output keeps the name the
    // user typed. For "out.wav" the message says "wav" and proposes "out.mp3" when that is the
    // target extension.
    if (!intoFolder && !toStandardOutput && HasExtension(output, kind.refusedExtensions))
        return failure.Set(FailureKind::kRefused,
                           output + ": the name says " + Utf8FromPath(PathFromUtf8(output).extension()).substr(1) +
                               ", but this writes " + kind.targetFormat + " (name it " +
                               Utf8FromPath(PathFromUtf8(output).replace_extension(kind.targetExtension)) + ")");
    return true;
}

// The disk is asked again for each conversion, so a folder made for one is found by the next. Kept
// and failed conversions are passed over to avoid making folders for nothing.
void MakeTargetFolders(std::vector<Conversion>& conversions, BatchReport& report) {
    for (Conversion& conversion : conversions) {
        if (conversion.target == InputFile::kStandardStream || conversion.skipped || conversion.failed) continue;
        const std::string folder = Utf8FromPath(PathFromUtf8(conversion.target).parent_path());
        if (folder.empty() || KindOfPath(folder) == PathKind::kFolder) continue;
        std::string error;
        if (!MakeFolders(folder, error)) {
            report.Failed("cannot make the folder " + folder + ": " + error, ConversionJson(conversion));
            conversion.failed = true;
        }
    }
}

namespace {

// Asks on the terminal; anything but yes keeps the file.
bool UserAllowsReplacing(const std::string& target) {
    PrintText(stderr, "mp3host: %s exists; replace it? [y/N] ", target.c_str());
    // The question ends without a newline, so it is flushed before the wait for an answer.
    std::fflush(stderr);
    std::string answer;
    // End of input counts as no.
    if (!std::getline(std::cin, answer)) return false;
    // The first character decides: "yes" and "Y" agree, " y" does not.
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

}  // namespace

void SettleExistingTargets(std::vector<Conversion>& conversions, OverwritePolicy policy, BatchReport& report) {
    // A question needs a terminal to read from and one to show it on. It is also ruled out when a
    // conversion reads standard input, because the answer would be taken out of the sound data.
    const bool canAsk = isatty(STDIN_FILENO) && isatty(STDERR_FILENO) &&
                        std::none_of(conversions.begin(), conversions.end(), [](const Conversion& conversion) {
                            return conversion.input == InputFile::kStandardStream;
                        });
    for (Conversion& conversion : conversions) {
        if (conversion.failed || conversion.target == InputFile::kStandardStream ||
            KindOfPath(conversion.target) == PathKind::kMissing)
            continue;
        // The rest stay unsettled here; PrepareTargets drops every job once the report has
        // stopped.
        if (report.Stopped()) return;
        bool replace = policy == OverwritePolicy::kReplace;
        if (policy == OverwritePolicy::kAsk) {
            if (!canAsk) {
                report.Failed(conversion.target + ": exists (add -y to replace it, -n to keep it)",
                              ConversionJson(conversion));
                conversion.failed = true;
                continue;
            }
            // A read cut short looks like "no", so the interruption is tested before the answer
            // reaches the flags. Otherwise the file would be reported as kept by choice.
            replace = UserAllowsReplacing(conversion.target);
            // An interrupted question is no answer.
            if (Interrupted()) return;
        }
        // From here an existing target has exactly one of the two flags set; a missing target has
        // neither and is simply written.
        conversion.replaceExisting = replace;
        conversion.skipped = !replace;
        if (conversion.skipped) {
            PrintText(stderr, "mp3host: %s exists; kept, %s not converted\n", conversion.target.c_str(),
                      conversion.input.c_str());
            report.Skipped(ConversionJson(conversion));
        }
    }
}

}  // namespace cli
