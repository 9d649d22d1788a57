/*
 * Decodes MP3 files to PCM files, several at a time. RunImport works out and checks every target
 * first, then runs Decode for each job on worker threads, and reports the results in input order
 * when all are done. Each job is written by the one worker that decodes it; the workers share the
 * session, whose lock they take for seeking, and the progress bar.
 */
#include "cli/import_command.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/atomic_output.h"
#include "cli/batch.h"
#include "cli/interruption.h"
#include "cli/mp3_source.h"
#include "cli/output_targets.h"
#include "cli/progress_bar.h"

namespace cli {
namespace {

constexpr int32_t kBlockFrames = 4096;

struct ImportJob {
    std::string input, target;
    bool succeeded = false;
    std::string error;
    int32_t channelCount = 0, sampleRate = 0;
    int64_t announcedFrames = 0, startFrame = 0, framesOut = 0;
};

// Leaves its outcome in the job: `succeeded` is set only by the final Commit, and a failure puts
// its reason in `error`. An interruption leaves both unset, which RunImport handles before it
// looks at the jobs.
void Decode(HostSession& session, const ImportRequest& request, ImportJob& job, ProgressBar& progress) {
    auto source = Mp3Source::Open(session, job.input, job.error);
    if (!source) return;
    job.channelCount = source->ChannelCount();
    job.sampleRate = source->SampleRate();
    job.announcedFrames = source->FrameCount();

    if (request.startFrame) {
        if (*request.startFrame > job.announcedFrames) {
            job.error = job.input + ": --start " + std::to_string(*request.startFrame) + " is past the end (" +
                        std::to_string(job.announcedFrames) + " frames)";
            return;
        }
        // Held only for the seek and released at the end of this block, so that the reading below
        // runs in parallel with other jobs.
        auto lock = session.Lock();
        const int64_t reached = source->Reader()->Seek(*request.startFrame);
        if (reached < 0) {
            job.error = job.input + ": the reader could not seek to frame " + std::to_string(*request.startFrame);
            return;
        }
        job.startFrame = reached;
    }
    const int64_t wanted = request.frameCount.value_or(INT64_MAX);
    // Only the progress display uses this: with 100000 frames announced and a start at 90000 it is
    // 10000, but the loop may read more or fewer.
    const int64_t expected = std::min(wanted, std::max<int64_t>(0, job.announcedFrames - job.startFrame));
    FileProgress fileProgress(progress, expected);

    auto output = AtomicOutput::Create(job.target, job.error);
    if (!output) return;
    auto writer = PcmWriter::Create(output->Descriptor(), job.target, request.sampleFormat, job.channelCount,
                                    job.sampleRate, job.error);
    if (!writer) return;

    // The announced count is exact for files with a length record but only an estimate for others (a VBR file
    // without a header can be much longer), so the stream is read to its end: the block that reaches it comes
    // back short. Past the end the reader hands out blocks of silence, so past the announced count a block of
    // pure zeros ends the reading too.
    std::vector<float> block(size_t(kBlockFrames) * size_t(job.channelCount));
    const int64_t announcedRest = std::max<int64_t>(0, job.announcedFrames - job.startFrame);
    while (job.framesOut < wanted && !Interrupted()) {
        // The last block is cut to what is still wanted: for 10000 frames the blocks are 4096,
        // 4096 and 1808.
        const int32_t asked = int32_t(std::min<int64_t>(kBlockFrames, wanted - job.framesOut));
        // Capped so that a reader claiming more than was asked cannot make the code below go past
        // the block's end.
        const int32_t got = std::min(source->Reader()->Read(block.data(), asked), asked);
        if (got <= 0) break;
        const size_t sampleCount = size_t(got) * size_t(job.channelCount);
        // Silence within the announced length is kept as part of the sound. With 10000 frames
        // announced, the blocks starting at 0, 4096 and 8192 are written whatever they hold; the
        // test begins with the one at 12288.
        if (job.framesOut >= announcedRest &&
            std::all_of(block.begin(), block.begin() + ptrdiff_t(sampleCount), [](float s) { return s == 0.0f; }))
            break;
        std::string writeError;
        if (!writer->Write(block.data(), got, writeError)) {
            job.error = "cannot write " + job.target + ": " + writeError;
            return;
        }
        job.framesOut += got;
        fileProgress.Reached(job.framesOut);
        if (got < asked) break;
    }
    // Returns before Finish and Commit, so a partly decoded file is not committed as the target.
    if (Interrupted()) return;
    std::string finishError;
    if (!writer->Finish(finishError)) {
        job.error = "cannot write " + job.target + ": " + finishError;
        return;
    }
    job.succeeded = output->Commit(job.error);
}

}  // namespace

int RunImport(HostSession& session, const ImportRequest& request, const RunOptions& options) {
    std::string error;
    std::vector<std::string> targets;
    if (!ResolveOutputTargets(request.inputs, request.output, "." + request.folderType, targets, error)) {
        PrintError(error);
        return kExitFailure;
    }
    if ((request.startFrame && *request.startFrame < 0) || (request.frameCount && *request.frameCount < 0)) {
        PrintError("--start and --length count frames from 0 up");
        return kExitUsage;
    }
    std::vector<ImportJob> jobs(request.inputs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].input = request.inputs[i];
        jobs[i].target = targets[i];
        // Every job is checked before the first one starts, so one unreadable input or unsuitable
        // target stops the run before any decoding.
        if (!CheckReadable(jobs[i].input, error) || !PcmWriter::CanHold(jobs[i].target, request.sampleFormat, error)) {
            PrintError(error);
            return kExitFailure;
        }
    }

    ProgressBar progress(ProgressBar::TerminalWanted(options.quiet), "import",
                         int64_t(jobs.size()) * FileProgress::kUnitsPerFile);
    RunInParallel(
        jobs.size(), ThreadCountFor(jobs.size(), options.threadCount),
        [&](size_t index) { Decode(session, request, jobs[index], progress); }, progress);

    // Comes before the jobs are looked at, since an interrupted one has no error text to print.
    if (Interrupted()) return ReportInterruption();
    int status = kExitSuccess;
    for (const ImportJob& job : jobs) {
        // One failed file does not hold back the others' reports, but it makes the whole run's
        // exit status a failure.
        if (!job.succeeded) {
            PrintError(job.error);
            status = kExitFailure;
        } else if (!options.quiet) {
            std::printf("%s -> %s: MP3 %d ch %d Hz, %lld frames announced; %s %lld frames from frame %lld\n",
                        job.input.c_str(), job.target.c_str(), job.channelCount, job.sampleRate,
                        (long long)job.announcedFrames, SampleFormatName(request.sampleFormat),
                        (long long)job.framesOut, (long long)job.startFrame);
        }
    }
    return status;
}

}  // namespace cli
