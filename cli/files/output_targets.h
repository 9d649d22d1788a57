#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "cli/run_options.h"

namespace cli {

// One input and where it goes; "-" stands for standard input or output.
struct Conversion {
    std::string input;
    std::string target;
    bool replaceExisting = false;  // the target exists and may be replaced
    bool skipped = false;          // the target exists and is kept: nothing to do
};

// What a command converts from and to.
struct ConversionKind {
    std::string targetExtension;                 // given to each file written into a folder (".mp3")
    std::vector<std::string> inputExtensions;    // the files a folder's tree offers
    std::vector<std::string> refusedExtensions;  // output names that name another format
    std::string targetFormat;                    // for messages: "MP3"
};

// Where each input goes. One input and an output that is not a folder: that
// file (or "-"). Several inputs, an input folder, an existing folder or a name
// ending in '/': the folder, each file under its name with the target
// extension, the subfolders of an input folder mirrored. Refused with a
// one-line reason: an output name of another format, two inputs that would
// write one file, an input that would be overwritten.
bool PlanConversions(const std::vector<std::string>& inputs, const std::string& output, const ConversionKind& kind,
                     std::vector<Conversion>& conversions, std::string& error);

// The files a command that changes files where they are (tag, info) takes: each file given, and the files of
// each folder's tree with one of `extensions`, sorted. False with a reason for a folder that cannot be read.
bool ListInputFiles(const std::vector<std::string>& inputs, const std::vector<std::string>& extensions,
                    std::vector<std::string>& files, std::string& error);

// Makes the folders the targets go into.
bool MakeTargetFolders(const std::vector<Conversion>& conversions, std::string& error);

// Applies the policy to targets that exist: replaced, skipped with a notice
// (-n, or "no" at the question), or refused with a reason (no terminal to ask).
bool SettleExistingTargets(std::vector<Conversion>& conversions, OverwritePolicy policy, std::string& error);

// Settles the existing targets and makes the folders they go into; then gives each
// job (a struct with a `conversion`) its conversion and drops the skipped ones.
template <class Job>
bool PrepareTargets(std::vector<Conversion>& conversions, std::vector<Job>& jobs, OverwritePolicy policy,
                    std::string& error) {
    if (!SettleExistingTargets(conversions, policy, error) || !MakeTargetFolders(conversions, error)) return false;
    for (size_t i = 0; i < jobs.size(); ++i) jobs[i].conversion = conversions[i];
    std::erase_if(jobs, [](const Job& job) { return job.conversion.skipped; });
    return true;
}

// For messages: "standard input" / "standard output" for "-".
std::string InputName(const std::string& input);
std::string TargetName(const std::string& target);

}  // namespace cli
