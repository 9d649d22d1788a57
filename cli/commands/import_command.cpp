/*
 * Converts MP3 inputs to PCM files in two stages. The first goes through the planned conversions
 * in order, opens each input with the module's reader and checks that the target type can hold the
 * sample format. The second decodes the jobs in parallel, after the targets have been prepared. An
 * ImportJob carries one conversion through both stages, and a single BatchReport collects
 * failures, warnings and results, from which the exit code is made.
 */
#include "cli/commands/import_command.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "cli/console/batch_report.h"
#include "cli/console/progress_bar.h"
#include "cli/convert/batch.h"
#include "cli/convert/import_job.h"
#include "cli/files/input_file.h"
#include "cli/files/output_targets.h"
#include "cli/session/mp3_source.h"

namespace cli {
namespace {

// The first value is the target extension. RunImport overwrites it in its own copy, so a
// folderType of "flac" makes it ".flac".
const ConversionKind kImportKind{".wav", {".mp3"}, {".mp3", ".mp2", ".mpga"}, "WAV, FLAC or AIFF"};

}  // namespace

int RunImport(HostSession& session, const ImportRequest& request, const RunOptions& options) {
    ConversionKind kind = kImportKind;
    kind.targetExtension = "." + request.folderType;
    std::vector<Conversion> conversions;
    Failure failure;
    if (!PlanConversions(request.inputs, request.output, kind, conversions, failure)) {
        PrintError(failure.message);
        return failure.IsUsageError() ? kExitUsage : kExitFailure;
    }
    // Both values are optional, and an unset one passes. Zero is accepted, -1 is a usage error.
    if ((request.startFrame && *request.startFrame < 0) || (request.frameCount && *request.frameCount < 0)) {
        PrintError("--start and --length count frames from 0 up");
        return kExitUsage;
    }
    if (options.json && request.output == InputFile::kStandardStream) {
        PrintError("--json prints on standard output, where the samples go here: name an output file");
        return kExitUsage;
    }
    // When the samples go to standard output, the report moves to standard error so that its text
    // cannot get into the audio.
    BatchReport report(request.output == InputFile::kStandardStream ? stderr : stdout, options, conversions.size());
    std::vector<ImportJob> jobs(conversions.size());
    for (size_t i = 0; i < jobs.size() && !report.Stopped(); ++i) {
        ImportJob& job = jobs[i];
        job.conversion = conversions[i];
        // The target's name tells the type to write. Standard output has no such name, so the
        // extension from the request is used instead.
        job.typeName =
            conversions[i].target == InputFile::kStandardStream ? kind.targetExtension : conversions[i].target;
        Failure inputFailure;
        job.input = InputFile::Open(conversions[i].input, inputFailure, options.spoolLimitBytes);
        // The reader looks at each input before anything is written; the conversion opens it again.
        std::string error;
        // The order matters: the reader needs an opened input, and CanHold is asked last. So error
        // holds the reason exactly when inputFailure has none, which is how the message below is
        // picked.
        if (!job.input || !Mp3Source::Open(session, job.input, inputFailure, request.gapless) ||
            !PcmWriter::CanHold(job.typeName, request.sampleFormat, error)) {
            report.Failed(inputFailure.Failed() ? inputFailure.message : error, ConversionJson(job.conversion));
            job.conversion.failed = true;
            job.input.reset();
            continue;
        }
        // A spooled input is kept for the decoding stage. The others are let go here, so a long
        // batch does not hold every input at once.
        if (!job.input->Spooled()) job.input.reset();
    }
    PrepareTargets(jobs, options.overwrite, report);

    // Each file has the same share of the bar whatever its length: three jobs make 3 *
    // kUnitsPerFile.
    ProgressBar progress(ProgressBar::TerminalWanted(options.quiet), "import",
                         int64_t(jobs.size()) * FileProgress::kUnitsPerFile);
    report.SetProgressBar(&progress);
    const CoreShare share = ShareCores(jobs.size(), options.threadCount, request.decoderThreadCount);
    // The body runs on several threads at once. Each call works on its own jobs[index], while the
    // session, the report and the progress bar are shared.
    RunInParallel(
        jobs.size(), share.fileThreadCount,
        [&](size_t index) {
            ImportJob& job = jobs[index];
            job.decoderThreads = ThreadsPerFileAt(share, request.decoderThreadCount, index, jobs.size());
            DecodeFile(session, request, options, job, progress);
            job.input.reset();
            if (!job.succeeded) {
                report.Failed(job.error, ConversionJson(job.conversion));
                return;
            }
            // Unwritten tags and damage are warnings: the job still goes on to Succeeded.
            if (!job.tagsLeft.empty())
                report.Warned(TargetName(job.conversion.target) + ": " + job.tagsLeft + " not written");
            if (!job.damage.empty())
                report.Warned(InputName(job.conversion.input) + ": " + job.damage + "; imported what could be read (" +
                              std::to_string(job.framesOut) + " frames)");
            char line[1024];
            // snprintf cuts the line at the buffer's size when the names are very long. The JSON
            // result is built separately and keeps them whole.
            std::snprintf(line, sizeof line,
                          "%s -> %s: MP3 %d ch %d Hz, %lld frames announced; %s %lld frames from frame %lld",
                          InputName(job.conversion.input).c_str(), TargetName(job.conversion.target).c_str(),
                          job.channelCount, job.sampleRate, (long long)job.announcedFrames,
                          SampleFormatName(request.sampleFormat), (long long)job.framesOut, (long long)job.startFrame);
            nlohmann::ordered_json result = ConversionJson(job.conversion);
            result["mp3"] = {{"channels", job.channelCount},
                             {"sample_rate", job.sampleRate},
                             {"announced_frames", job.announcedFrames}};
            result["start_frame"] = job.startFrame;
            result["frames"] = job.framesOut;
            result["sample_format"] = SampleFormatName(request.sampleFormat);
            if (!job.damage.empty()) result["damage"] = job.damage;
            report.Succeeded(line, std::move(result));
        },
        progress, [&] { return report.Stopped(); });
    return report.Finish();
}

}  // namespace cli
