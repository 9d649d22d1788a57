#include "cli/gui/page_batch.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "cli/console/progress_bar.h"
#include "cli/console/run_options.h"
#include "cli/convert/batch.h"
#include "cli/convert/export_job.h"
#include "cli/convert/import_job.h"
#include "cli/gui/page_names.h"
#include "cli/gui/page_tags.h"
#include "cli/gui/page_texts.h"
#include "cli/session/export_settings.h"
#include "cli/tags/file_tags.h"
#include "host/attribute_keys.h"

namespace cli {

struct PageBatch::Plan {
    std::vector<std::shared_ptr<ListedFile>> files;
    struct Tags {
        TagFields id3v1;
        SourceTags source;
        TagFields edits;
    };
    std::vector<Tags> tags;          // each file's, as they were when the batch started
    std::vector<ExportJob> exports;  // one per file when exporting
    std::vector<ImportJob> imports;  // one per file when importing
    ImportRequest importRequest;
    unsigned fileThreadCount = 1;
};

namespace {

// What one file's conversion made.
struct Product {
    bool succeeded = false;
    std::string error, path, format;
    int64_t frameCount = 0, byteCount = 0;
};

}  // namespace

PageBatch::PageBatch(HostSession& host, WorkFolder& folder, PageEditor& editor, PageList& list, PageChanges& changes,
                     unsigned threadCount)
    : host_(host), folder_(folder), editor_(editor), list_(list), changes_(changes), threadCount_(threadCount) {}

PageBatch::~PageBatch() {
    std::thread lastWorker;
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        lastWorker = std::move(worker_);
    }
    if (lastWorker.joinable()) lastWorker.join();
}

bool PageBatch::PlanExports(Plan& plan, std::string& error) {
    auto lock = host_.Lock();
    ShownExportChoices shown;
    if (!editor_.ShownChoices(shown, error)) return false;
    // As the export command does: files at once times encoder threads per file is about the core count.
    const CoreShare share = ShareCores(plan.files.size(), threadCount_, 0);
    plan.fileThreadCount = share.fileThreadCount;
    for (size_t index = 0; index < plan.files.size(); ++index) {
        const auto& file = plan.files[index];
        const SourceAudio source{file->format.channelCount, file->format.sampleRate};
        ExportChoices fileChoices = shown.For(source);
        const Plan::Tags& tags = plan.tags[index];
        if (*shown.choices.addTag) fileChoices.tag = OnlyTheseFields(tags.id3v1);
        PreparedSettings prepared = PrepareExportSettings(host_, source, fileChoices, false, error);
        if (!prepared.description) {
            error = file->name + ": " + error;
            return false;
        }
        const unsigned encoderThreads =
            EncoderThreadsForLength(share.threadsPerFile, file->format.frameCount, file->format.sampleRate);
        if (encoderThreads > 0) {
            const AttributeValue threads = MakeIntegerAttribute(encoderThreads);
            prepared.description->SetValue(attribute_keys::kEncoderThreads, &threads, 0);
        }
        ExportJob& job = plan.exports.emplace_back();
        job.conversion.input = file->path;
        job.conversion.target = folder_.FilePath("out-" + std::to_string(file->id) + ".mp3");
        job.source = file->format;
        job.description = prepared.description;
        // As export carries a file's tags: no year where none is known, and an ID3v2 tag for what ID3v1
        // has no room for.
        if (*shown.choices.addTag) {
            job.id3v1WithoutYear = !tags.id3v1.year;
            const TagChanges edits = ChangesSetting(tags.edits);
            if (tags.source.HoldMoreThanID3v1(editor_.Genres()) || edits.NeedsID3v2())
                job.id3v2Tag = NewID3v2Tag{tags.source, edits, 4};
        }
    }
    return true;
}

void PageBatch::PlanImports(Plan& plan) {
    plan.importRequest.sampleFormat = SampleFormat::kInteger16;
    // As the import command does: files at once times decoder threads per file is about the core count.
    const CoreShare share = ShareCores(plan.files.size(), threadCount_, 0);
    plan.fileThreadCount = share.fileThreadCount;
    for (const auto& file : plan.files) {
        ImportJob& job = plan.imports.emplace_back();
        job.decoderThreads = ThreadsPerFileAt(share, 0, plan.imports.size() - 1, plan.files.size());
        job.conversion.input = file->path;
        job.conversion.target = folder_.FilePath("out-" + std::to_string(file->id) + ".wav");
        job.typeName = job.conversion.target;
    }
}

void PageBatch::MarkWaiting(const Plan& plan) {
    list_.batchStarted = PageClock::now();
    list_.batchFiles = plan.files;
    for (const auto& file : plan.files) {
        file->status = FileStatus::kWaiting;
        file->progress = std::make_unique<ProgressBar>(false, "", FileProgress::kUnitsPerFile);
        file->started = list_.batchStarted;
        file->ended.reset();
        file->error.clear();
        if (!file->product.path.empty()) std::filesystem::remove(file->product.path);
        file->product.path.clear();
    }
}

bool PageBatch::Start(bool exporting, std::string& error) {
    auto plan = std::make_shared<Plan>();
    std::thread lastWorker;
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        if (list_.busy) {
            error = "wait until the conversions are done";
            return false;
        }
        for (const auto& file : list_.files) {
            if (file->isMp3 == exporting) continue;
            plan->files.push_back(file);
            plan->tags.push_back({file->tag, file->source, file->edits});
        }
        if (plan->files.empty()) {
            error = exporting ? "add a sound file to export" : "add an MP3 file to import";
            return false;
        }
        list_.busy = true;
        lastWorker = std::move(worker_);
    }
    if (lastWorker.joinable()) lastWorker.join();  // it has ended the last batch

    const bool planned = exporting ? PlanExports(*plan, error) : (PlanImports(*plan), true);
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        if (!planned) {
            list_.busy = false;
            return false;
        }
        MarkWaiting(*plan);
    }
    changes_.Changed();

    // Made under the lock, which the worker takes before it can end the batch: the next batch finds it in worker_.
    std::lock_guard<std::mutex> workerLock(list_.mutex);
    worker_ = std::thread([this, plan] {
        ProgressBar unseen(false, "", 0);
        RunInParallel(
            plan->files.size(), plan->fileThreadCount, [&](size_t index) { Convert(*plan, index); }, unseen);
        {
            std::lock_guard<std::mutex> lock(list_.mutex);
            list_.busy = false;
        }
        changes_.Changed();
    });
    return true;
}

void PageBatch::Convert(Plan& plan, size_t index) {
    ListedFile& file = *plan.files[index];
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        file.status = FileStatus::kRunning;
        file.started = PageClock::now();
    }
    changes_.Changed();
    Product product;
    if (!plan.exports.empty()) {
        ExportJob& job = plan.exports[index];
        EncodeFile(host_, job, *file.progress);
        product = {job.succeeded,       job.error,         job.conversion.target,
                   ExportedFormat(job), job.framesEncoded, job.byteCount};
    } else {
        ImportJob& job = plan.imports[index];
        DecodeFile(host_, plan.importRequest, RunOptions{}, job, *file.progress);
        product = {job.succeeded,
                   job.error,
                   job.conversion.target,
                   "WAV " + std::string(SampleFormatName(plan.importRequest.sampleFormat)) + " " +
                       std::to_string(job.channelCount) + " ch " + std::to_string(job.sampleRate) + " Hz",
                   job.framesOut,
                   0};
        if (!job.damage.empty()) product.format += " (" + job.damage + "; imported what could be read)";
        std::error_code ignored;
        if (product.succeeded) product.byteCount = int64_t(std::filesystem::file_size(product.path, ignored));
    }
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        file.ended = PageClock::now();
        file.status = product.succeeded ? FileStatus::kDone : FileStatus::kFailed;
        file.error = InUserNames(InUserNames(product.error, file.path, file.name), product.path, "the result");
        if (product.succeeded) {
            const std::string extension = plan.exports.empty() ? ".wav" : ".mp3";
            file.product = {product.path,
                            DownloadName(file.name, extension),
                            PlainDownloadName(file.name, extension),
                            InKilohertz(product.format),
                            product.frameCount,
                            product.byteCount};
        }
    }
    changes_.Changed();
}

}  // namespace cli
