#pragma once
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/console/batch_report.h"
#include "cli/console/run_options.h"
#include "cli/files/failure.h"

namespace cli {

// One input and where it goes; "-" stands for standard input or output.
struct Conversion {
    std::string input;
    std::string target;
    bool replaceExisting = false;  // the target exists and may be replaced
    bool skipped = false;          // the target exists and is kept: nothing to do
    bool failed = false;           // refused alone, told in the run's report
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
// write one file, an input that would be overwritten, a file output in a
// folder that does not exist (a mistyped folder is not made).
// The failure is kRefused, or kUnreadable for a folder that cannot be read.
bool PlanConversions(const std::vector<std::string>& inputs, const std::string& output, const ConversionKind& kind,
                     std::vector<Conversion>& conversions, Failure& failure);

// The files a command that changes files where they are (tag, info) takes: each file given, and the files of
// each folder's tree with one of `extensions`, sorted. False (kUnreadable) for a folder that cannot be read.
bool ListInputFiles(const std::vector<std::string>& inputs, const std::vector<std::string>& extensions,
                    std::vector<std::string>& files, Failure& failure);

// Makes the folders the targets go into; a folder that cannot be made fails its conversions alone.
void MakeTargetFolders(std::vector<Conversion>& conversions, BatchReport& report);

// Applies the policy to targets that exist: replaced, skipped with a notice (-n, or "no" at the
// question), or failed alone with a reason (no terminal to ask).
void SettleExistingTargets(std::vector<Conversion>& conversions, OverwritePolicy policy, BatchReport& report);

// Settles the existing targets and makes the folders they go into; then gives each job (a struct
// with a `conversion`) its conversion and drops those that do not run (kept, or failed already).
template <class Job>
void PrepareTargets(std::vector<Job>& jobs, OverwritePolicy policy, BatchReport& report) {
    std::vector<Conversion> conversions;
    for (const Job& job : jobs) conversions.push_back(job.conversion);
    SettleExistingTargets(conversions, policy, report);
    MakeTargetFolders(conversions, report);
    for (size_t i = 0; i < jobs.size(); ++i) jobs[i].conversion = conversions[i];
    std::erase_if(jobs,
                  [&](const Job& job) { return job.conversion.skipped || job.conversion.failed || report.Stopped(); });
}

// For messages: "standard input" / "standard output" for "-".
std::string InputName(const std::string& input);
std::string TargetName(const std::string& target);
// The names as --json gives them: {"file": the input, "output": the target}.
nlohmann::ordered_json ConversionJson(const Conversion& conversion);

}  // namespace cli
