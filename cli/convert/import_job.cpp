#include "cli/convert/import_job.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "cli/console/interruption.h"
#include "cli/console/progress_bar.h"
#include "cli/convert/background_writer.h"
#include "cli/files/input_file.h"
#include "cli/files/mpeg_stream_facts.h"
#include "cli/files/output_file.h"
#include "cli/files/output_targets.h"
#include "cli/files/reserved_space.h"
#include "cli/session/mp3_source.h"
#include "cli/tags/carried_tags.h"
#include "cli/tags/file_tags.h"

namespace cli {
namespace {

constexpr int32_t kBlockFrames = 4096;  // frames asked of the reader at a time
// Frames handed to a writing thread at a time: few enough hand-overs that waking the thread costs nothing.
constexpr int32_t kHandedFrames = 16 * kBlockFrames;
constexpr int64_t kHeaderBytes = 4096;  // room for a header of any of the types

int64_t SampleBytes(SampleFormat format) {
    switch (format) {
        case SampleFormat::kInteger16: return 2;
        case SampleFormat::kInteger24: return 3;
        case SampleFormat::kFloat32: return 4;
    }
    return 4;
}

#ifdef _WIN32
constexpr bool kScanBeside = false;  // the walk moves the descriptor's position there
#else
constexpr bool kScanBeside = true;
#endif

// The input's frame headers walked for its damage, on a thread of its own where the walk leaves the reader's
// position alone: the reader's own start (its walk of the file) need not wait for it.
class DamageScan {
public:
    explicit DamageScan(std::shared_ptr<InputFile> input) : input_(std::move(input)) {
        if (kScanBeside) thread_ = std::thread([this] { Scan(); });
        else Scan();
    }
    ~DamageScan() {
        if (thread_.joinable()) thread_.join();
    }
    DamageScan(const DamageScan&) = delete;
    DamageScan& operator=(const DamageScan&) = delete;
    // Empty when the stream is whole.
    const std::string& Damage() {
        if (thread_.joinable()) thread_.join();
        return damage_;
    }

private:
    void Scan() {
        if (const auto facts = ScanMpegStream(input_->Descriptor())) damage_ = facts->Damage();
    }
    std::shared_ptr<InputFile> input_;  // open until the walk is done
    std::string damage_;
    std::thread thread_;
};

// The job's input opened again (a file looked at before the run is, so that a run needs no more descriptors
// than threads), its damage walked for, and the reader on it; null with the job's error.
std::unique_ptr<Mp3Source> OpenSource(HostSession& session, const ImportRequest& request, ImportJob& job,
                                      std::optional<DamageScan>& scan) {
    if (!job.input) job.input = InputFile::Open(job.conversion.input, job.error);
    if (!job.input) return nullptr;
    scan.emplace(job.input);
    Failure failure;
    auto source = Mp3Source::Open(session, std::move(job.input), failure, request.gapless, job.decoderThreads);
    if (!source) {
        job.error = failure.message;
        return nullptr;
    }
    job.channelCount = source->ChannelCount();
    job.sampleRate = source->SampleRate();
    job.announcedFrames = source->FrameCount();
    return source;
}

// The reader's Seek to the first frame asked for, where one is.
bool SeekToStart(HostSession& session, const ImportRequest& request, Mp3Source& source, ImportJob& job) {
    if (!request.startFrame) return true;
    const std::string& inputName = source.Input().Name();
    if (*request.startFrame > job.announcedFrames) {
        job.error = inputName + ": --start " + std::to_string(*request.startFrame) + " is past the end (" +
                    std::to_string(job.announcedFrames) + " frames)";
        return false;
    }
    auto lock = session.Lock();
    const int64_t reached = source.Reader()->Seek(*request.startFrame);
    if (reached < 0) {
        job.error = inputName + ": the reader could not seek to frame " + std::to_string(*request.startFrame);
        return false;
    }
    job.startFrame = reached;
    return true;
}

// Reads up to `wantedFrames` into the writer. The announced count is exact for files with a length record but
// only an estimate for others (a VBR file without a header can be much longer), so the stream is read to its
// end: the block that reaches it comes back short. Past the end the reader hands out blocks of silence, so past
// the announced count a block of pure zeros ends the reading too. Where the reader decodes on workers, the
// writing has a thread of its own too, in blocks of several reads, or it would take as long as the decoding.
// False with the job's error.
bool CopySamples(Mp3Source& source, PcmWriter& writer, int64_t wantedFrames, const std::string& targetName,
                 ImportJob& job, FileProgress& fileProgress) {
    const bool writingBehind = job.decoderThreads > 1;
    const int32_t blockFrames = writingBehind ? kHandedFrames : kBlockFrames;
    std::vector<float> block(size_t(blockFrames) * size_t(job.channelCount));
    std::optional<BackgroundWriter> behind;
    if (writingBehind) behind.emplace(writer);
    const int64_t announcedRest = std::max<int64_t>(0, job.announcedFrames - job.startFrame);
    std::string writeError;
    bool ended = false;
    while (!ended && job.framesOut < wantedFrames && !Interrupted()) {
        int32_t filled = 0;
        while (filled < blockFrames && job.framesOut < wantedFrames && !Interrupted()) {
            const int32_t asked = int32_t(std::min<int64_t>(kBlockFrames, wantedFrames - job.framesOut));
            float* at = block.data() + size_t(filled) * size_t(job.channelCount);
            const int32_t got = std::min(source.Reader()->Read(at, asked), asked);
            if (source.Stream().Failed()) {
                job.error = "cannot read " + source.Input().Name() + ": " + source.Stream().FailureText();
                return false;
            }
            const size_t sampleCount = size_t(std::max(got, 0)) * size_t(job.channelCount);
            if (got <= 0 || (job.framesOut >= announcedRest &&
                             std::all_of(at, at + sampleCount, [](float s) { return s == 0.0f; }))) {
                ended = true;
                break;
            }
            filled += got;
            job.framesOut += got;
            fileProgress.Reached(job.framesOut);
            if (got < asked) {
                ended = true;
                break;
            }
        }
        if (filled == 0) break;
        if (behind) {
            if (!behind->Put(block.data(), filled)) break;  // the write that failed is told below
        } else if (!writer.Write(block.data(), filled, writeError)) {
            job.error = "cannot write " + targetName + ": " + writeError;
            return false;
        }
    }
    if (behind && !behind->Drain(writeError)) {
        job.error = "cannot write " + targetName + ": " + writeError;
        return false;
    }
    return true;
}

}  // namespace

void DecodeFile(HostSession& session, const ImportRequest& request, const RunOptions& options, ImportJob& job,
                ProgressBar& progress) {
    const std::string targetName = TargetName(job.conversion.target);
    std::optional<DamageScan> scan;
    auto source = OpenSource(session, request, job, scan);
    if (!source || !SeekToStart(session, request, *source, job)) return;
    const int64_t wanted = request.frameCount.value_or(INT64_MAX);
    const int64_t expected = std::min(wanted, std::max<int64_t>(0, job.announcedFrames - job.startFrame));
    FileProgress fileProgress(progress, expected, job.sampleRate);

    const CarriedTags tags(job.typeName, request.carryTags
                                             ? ReadMp3TagsToCarry(source->Input().Descriptor(), source->Input().Name())
                                             : SourceTags());
    Failure failure;
    auto output = OutputFile::Create(job.conversion, failure);
    if (!output) {
        job.error = failure.message;
        return;
    }
    auto writer = PcmWriter::Create(output->Descriptor(), job.typeName, request.sampleFormat, job.channelCount,
                                    job.sampleRate, request.dither, job.error, tags.HeadByteCount());
    if (!writer) return;
    // The samples' length, as far as the announced count tells it (a compressed type takes less).
    ReserveFileSpace(output->Descriptor(),
                     kHeaderBytes + expected * int64_t(job.channelCount) * SampleBytes(request.sampleFormat));
    if (!CopySamples(*source, *writer, wanted, targetName, job, fileProgress) || Interrupted()) return;
    job.damage = scan->Damage();
    if (!job.damage.empty() && options.strict) {
        job.error = source->Input().Name() + ": " + job.damage + "; nothing written (--strict)";
        return;
    }
    std::string finishError;
    if (!writer->Finish(finishError)) {
        job.error = "cannot write " + targetName + ": " + finishError;
        return;
    }
    if (!tags.WriteInto(output->Descriptor(), job.tagsLeft, finishError)) {
        job.error = "cannot write the tags of " + targetName + ": " + finishError;
        return;
    }
    ReleaseUnusedSpace(output->Descriptor());
    job.succeeded = output->Commit(failure);
    if (!job.succeeded) job.error = failure.message;
}

}  // namespace cli
