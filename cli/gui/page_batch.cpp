/*
 * Turns a request to convert the listed files into a batch that runs on a thread of its own. The
 * request first claims the list by setting its busy flag and copies what it needs under the list's
 * mutex, then plans without that mutex, comparing what the page showed with what would be used. A
 * plan that fails gives the flag back and leaves earlier results alone. A plan that succeeds marks
 * its files waiting and goes to a worker, which converts files in parallel and records each
 * outcome under the mutex. The recipe stored with a result lets a later request for every file
 * skip those already up to date.
 */
#include "cli/gui/page_batch.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "cli/console/progress_bar.h"
#include "cli/console/run_options.h"
#include "cli/convert/batch.h"
#include "cli/convert/export_job.h"
#include "cli/convert/import_job.h"
#include "cli/files/file_system.h"
#include "cli/gui/page_names.h"
#include "cli/gui/page_recipe.h"
#include "cli/gui/page_tags.h"
#include "cli/gui/page_texts.h"
#include "cli/session/export_settings.h"
#include "cli/tags/file_tags.h"
#include "host/attribute_keys.h"

namespace cli {

// Shared by the request and its worker. Planning narrows `files` to those that will be converted,
// and from then on `recipes` and either `exports` or `imports` match it index by index.
// `snapshots` keeps the order of the files first gathered, so it must not be indexed with
// positions in the narrowed list.
struct PageBatch::Plan {
    std::vector<std::shared_ptr<ListedFile>> files;
    // Each file's as it was when the batch was asked for.
    struct Snapshot {
        PageTag tag;
        SourceTags source;
        // Empty unless the file's status was done, so a failed conversion is not taken for an
        // up-to-date one.
        std::string lastRecipe;  // of its result, if it has one
    };
    std::vector<Snapshot> snapshots;
    PageOptions options;
    std::vector<std::string> recipes;  // of the files planned
    std::vector<ExportJob> exports;    // one per file when exporting
    std::vector<ImportJob> imports;    // one per file when importing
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

// Ends a refusal that begins with what differed, so it starts with a semicolon and has no full
// stop.
constexpr const char* kNotShown = "; nothing was converted. Look at the settings again and convert";

// A member of what the page showed, compared with what would be used; false with the words for what differs.
template <typename Value>
bool Same(const nlohmann::json& shown, const char* key, const Value& used, const char* what, std::string& error) {
    // A missing or null member counts as a difference, so an incomplete request is refused. Types
    // must agree too: a JSON 1 does not match true. Numbers are compared as doubles, so 44100 and
    // 44100.0 are the same rate.
    const auto found = shown.find(key);
    bool same = false;
    if (found != shown.end() && !found->is_null()) {
        if constexpr (std::is_same_v<Value, bool>) same = found->is_boolean() && found->get<bool>() == used;
        else if constexpr (std::is_same_v<Value, std::string>)
            same = found->is_string() && found->get<std::string>() == used;
        else same = found->is_number() && found->get<double>() == double(used);
    }
    if (!same) error = std::string("the page showed another ") + what + " than the one that would be used" + kNotShown;
    return same;
}

// A set VBR quality takes precedence over an average bit rate, and with neither the mode is "cbr".
// Constant bit rate needs no second comparison here, because the caller compares the bit rate
// whatever the mode.
bool SameEncoding(const nlohmann::json& shown, const EncodingChoice& encoding, std::string& error) {
    const std::string mode = encoding.vbrQuality ? "vbr" : encoding.abrKbps ? "abr" : "cbr";
    if (!Same(shown, "mode", mode, "encoding mode", error)) return false;
    if (encoding.vbrQuality) return Same(shown, "quality", *encoding.vbrQuality, "quality", error);
    if (encoding.abrKbps) return Same(shown, "kbps", *encoding.abrKbps, "average bit rate", error);
    return true;
}

// Any type other than "flac" and "aiff" is shown as WAV.
std::string TypeName(const std::string& type) { return type == "flac" ? "FLAC" : type == "aiff" ? "AIFF" : "WAV"; }

}  // namespace

PageBatch::PageBatch(HostSession& host, WorkFolder& folder, PageEditor& editor, PageList& list, PageChanges& changes,
                     unsigned threadCount)
    : host_(host), folder_(folder), editor_(editor), list_(list), changes_(changes), threadCount_(threadCount) {}

// The thread is moved out under the mutex but joined after it is released. The worker takes the
// same mutex to record results and to end the batch, so joining while holding it would deadlock.
PageBatch::~PageBatch() {
    std::thread lastWorker;
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        lastWorker = std::move(worker_);
    }
    if (lastWorker.joinable()) lastWorker.join();
}

// Each step feeds the next: the source decides the choices, both decide the rate, and the recipe
// covers them with the options and the tag. A channel count of 0 keeps the file's own; with 1, a
// stereo file at 48000 Hz is planned as one channel at 48000 Hz.
PageBatch::FilePlan PageBatch::PlanFile(PageEditor& editor, const ShownExportChoices& shown, const PageOptions& options,
                                        const ListedFile& file, const PageTag& tag) {
    FilePlan plan;
    plan.source = {options.channelCount > 0 ? options.channelCount : file.format.channelCount, file.format.sampleRate};
    plan.choices = shown.For(plan.source);
    plan.rateHz = editor.PlannedRate(plan.source, plan.choices);
    plan.recipe = ExportRecipe(plan.choices, plan.rateHz, options, tag);
    return plan;
}

// Holds the host lock from the first check to the last prepared job, so the settings compared with
// the page are those the jobs are made from. All comparisons come before any job is built.
bool PageBatch::PlanExports(Plan& plan, bool onlyChanged, const nlohmann::json& shown, std::string& error) {
    auto lock = host_.Lock();
    if (const std::string block = editor_.ExportBlock(); !block.empty()) {
        error = block;
        return false;
    }
    ShownExportChoices choices;
    if (!editor_.ShownChoices(choices, error)) return false;
    const ExportChoices& common = choices.choices;
    if (!shown.is_object()) {
        error = std::string("the request did not say what the page shows") + kNotShown;
        return false;
    }
    if (!Same(shown, "bitRateKbps", *common.bitRateKbps, "bit rate", error) ||
        !Same(shown, "highQuality", *common.highQuality, "High Quality Mode", error) ||
        !Same(shown, "addTag", *common.addTag, "Insert ID3 Tag", error) ||
        !SameEncoding(shown, common.encoding, error) ||
        !Same(shown, "rateHz", choices.chosenRateHz, "sample rate", error) ||
        !Same(shown, "channels", plan.options.channelCount, "channel choice", error) ||
        !Same(shown, "id3v2", plan.options.id3v2Version, "ID3v2 choice", error))
        return false;
    // Without these members the objects are empty, so the first file compared is refused by name
    // instead of being converted unchecked.
    const nlohmann::json shownFiles = shown.value("files", nlohmann::json::object());
    const nlohmann::json shownTags = shown.value("tags", nlohmann::json::object());

    // Indexes into both `plan.files` and `plan.snapshots`, which still match here; `filePlans`
    // runs parallel to this vector.
    std::vector<size_t> planned;
    std::vector<FilePlan> filePlans;
    for (size_t index = 0; index < plan.files.size(); ++index) {
        const ListedFile& file = *plan.files[index];
        FilePlan filePlan = PlanFile(editor_, choices, plan.options, file, plan.snapshots[index].tag);
        // Files already up to date are passed over before the comparison, so a difference in what
        // the page showed for them does not stop the others.
        if (onlyChanged && plan.snapshots[index].lastRecipe == filePlan.recipe) continue;
        const std::string id = std::to_string(file.id);
        // The page keys its files by id written as text: file 7 is looked up as "7" in both
        // objects.
        if (!Same(shownFiles, id.c_str(), filePlan.rateHz, "sample rate", error) ||
            !Same(shownTags, id.c_str(), PageTagKey(plan.snapshots[index].tag), "tag", error)) {
            error = file.name + ": " + error;
            return false;
        }
        planned.push_back(index);
        filePlans.push_back(std::move(filePlan));
    }
    // Happens only when unchanged files are skipped, since the caller refuses an empty selection.
    if (planned.empty()) {
        error = "every file is converted with these settings already (a file's own Export converts it again)";
        return false;
    }

    // As the export command does: files at once times encoder threads per file is about the core count.
    const CoreShare share = ShareCores(planned.size(), threadCount_, 0);
    plan.fileThreadCount = share.fileThreadCount;
    // Filled in step with the jobs and recipes. `plan.files` must keep its old order until the
    // loop ends, because `planned` indexes into it.
    std::vector<std::shared_ptr<ListedFile>> files;
    const std::vector<std::string>& genres = editor_.Genres();
    for (size_t at = 0; at < planned.size(); ++at) {
        const auto& file = plan.files[planned[at]];
        const Plan::Snapshot& snapshot = plan.snapshots[planned[at]];
        FilePlan& filePlan = filePlans[at];
        ExportJob& job = plan.exports.emplace_back();
        // As export carries a file's tags: ID3v1 what it can hold, no year where none is known, and an
        // ID3v2 tag for what ID3v1 has no room for.
        if (*common.addTag) {
            // Starts from the tags the source had when the batch was asked for, combined with the
            // page's tag from the same moment; later edits do not reach this batch.
            const SourceTags carried = CarriedWithPageTag(snapshot.source, snapshot.tag);
            filePlan.choices.tag = OnlyTheseFields(FitForID3v1(carried.fields, genres));
            job.id3v1WithoutYear = !filePlan.choices.tag.year;
            // A tag with nothing in it is not written, and the result does not claim one.
            const bool anything = !carried.properties.empty() || !carried.pictures.empty();
            // There are two ways to get an ID3v2 tag: the user chose a version and there is
            // something to put in it, or the tags hold more than ID3v1 can. In the second case an
            // option of 0 still writes one, as version 4, while an option of 3 stays 3.
            if ((plan.options.id3v2Version != 0 && anything) || carried.HoldMoreThanID3v1(genres))
                job.id3v2Tag =
                    NewID3v2Tag{carried, TagChanges{}, plan.options.id3v2Version ? plan.options.id3v2Version : 4};
        }
        PreparedSettings prepared = PrepareExportSettings(host_, filePlan.source, filePlan.choices, false, error);
        if (!prepared.description) {
            error = file->name + ": " + error;
            return false;
        }
        // The prepared description has the last word on the rate, so it is checked against the
        // planned one. A description without a rate counts as 0; 44100.0 becomes 44100.
        const int32_t rate =
            int32_t(std::lround(prepared.description->Float(attribute_keys::kAudioSampleRate).value_or(0.0)));
        if (rate != filePlan.rateHz) {
            error = file->name + ": the settings chose another rate than the page showed" + kNotShown;
            return false;
        }
        const unsigned encoderThreads =
            EncoderThreadsForLength(share.threadsPerFile, file->format.frameCount, file->format.sampleRate);
        // With 0 the description is left as prepared, with no thread count set here.
        if (encoderThreads > 0) {
            const AttributeValue threads = MakeIntegerAttribute(encoderThreads);
            prepared.description->SetValue(attribute_keys::kEncoderThreads, &threads, 0);
        }
        job.conversion.input = file->path;
        // Named by id, so two listed files with the same name cannot collide: file 7 goes to
        // "out-7.mp3".
        job.conversion.target = folder_.FilePath("out-" + std::to_string(file->id) + ".mp3");
        job.source = file->format;
        // May be smaller than the count in `job.source`, which stays the file's own format; the
        // difference is the mixing down.
        job.channelCount = filePlan.source.channelCount;
        job.description = prepared.description;
        files.push_back(file);
        plan.recipes.push_back(std::move(filePlan.recipe));
    }
    // From here `snapshots` no longer matches `files` by index.
    plan.files = std::move(files);
    return true;
}

// Needs no host lock: it works from the copied options and snapshots and does not touch the
// settings view.
bool PageBatch::PlanImports(Plan& plan, bool onlyChanged, const nlohmann::json& shown, std::string& error) {
    const PageOptions& options = plan.options;
    if (!shown.is_object()) {
        error = std::string("the request did not say what the page shows") + kNotShown;
        return false;
    }
    if (!Same(shown, "importType", options.importType, "file type", error) ||
        !Same(shown, "importFormat", std::string(SampleFormatName(options.importFormat)), "sample format", error) ||
        !Same(shown, "dither", options.dither, "dither choice", error) ||
        !Same(shown, "importTags", options.importTags, "choice of tags", error))
        return false;
    // One recipe serves every file, because imports depend on the options and not on a file's tag
    // or format.
    const std::string recipe = ImportRecipe(options);
    std::vector<std::shared_ptr<ListedFile>> files;
    // Asked for alone, a file is imported again even if its recipe is the same.
    for (size_t index = 0; index < plan.files.size(); ++index)
        if (!onlyChanged || plan.snapshots[index].lastRecipe != recipe) files.push_back(plan.files[index]);
    if (files.empty()) {
        error = "every MP3 file is imported with these choices already (a file's own Import imports it again)";
        return false;
    }
    plan.files = std::move(files);
    plan.importRequest.sampleFormat = options.importFormat;
    plan.importRequest.dither = options.dither;
    plan.importRequest.carryTags = options.importTags;
    // As the import command does: files at once times decoder threads per file is about the core count.
    const CoreShare share = ShareCores(plan.files.size(), threadCount_, 0);
    plan.fileThreadCount = share.fileThreadCount;
    for (const auto& file : plan.files) {
        ImportJob& job = plan.imports.emplace_back();
        // The job was just added, so size minus one is this file's index: 0 for the first.
        job.decoderThreads = ThreadsPerFileAt(share, 0, plan.imports.size() - 1, plan.files.size());
        job.conversion.input = file->path;
        job.conversion.target = folder_.FilePath("out-" + std::to_string(file->id) + "." + options.importType);
        job.typeName = job.conversion.target;
        plan.recipes.push_back(recipe);
    }
    return true;
}

// Called only after planning has succeeded, since it deletes the earlier results; a refused
// request must leave them downloadable.
void PageBatch::MarkWaiting(const Plan& plan) {
    list_.batchStarted = PageClock::now();
    list_.batchFiles = plan.files;
    for (const auto& file : plan.files) {
        file->status = FileStatus::kWaiting;
        file->progress = std::make_unique<ProgressBar>(false, "", FileProgress::kUnitsPerFile);
        // Provisional: replaced by the real start when a worker takes the file.
        file->started = list_.batchStarted;
        file->ended.reset();
        file->error.clear();
        if (!file->product.path.empty()) std::filesystem::remove(PathFromUtf8(file->product.path));
        file->product = FileProduct{};
    }
}

// Takes the list's mutex in separate stretches and relies on the busy flag in between. While it is
// set, a second request is refused, so no other batch can touch `worker_` or the files being
// planned.
bool PageBatch::Start(bool exporting, int64_t fileId, const nlohmann::json& shown, std::string& error) {
    auto plan = std::make_shared<Plan>();
    std::thread lastWorker;
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        if (list_.busy) {
            error = "wait until the conversions are done";
            return false;
        }
        for (const auto& file : list_.files) {
            // Exports take the files that are not MP3 and imports those that are; an id of 0
            // matches every file of the right kind.
            if (file->isMp3 == exporting || (fileId != 0 && file->id != fileId)) continue;
            plan->files.push_back(file);
            plan->snapshots.push_back(
                {file->tag, file->source, file->status == FileStatus::kDone ? file->product.recipe : std::string()});
        }
        if (plan->files.empty()) {
            error = fileId != 0 ? "that file is not in the list"
                    : exporting ? "add a sound file to export"
                                : "add an MP3 file to import";
            return false;
        }
        plan->options = list_.options;
        // Set before the mutex is released, to cover the planning that follows without it.
        list_.busy = true;
        lastWorker = std::move(worker_);
    }
    if (lastWorker.joinable()) lastWorker.join();  // it has ended the last batch

    // An id of 0 asks for changed files only; a file named by id is converted even when it is up
    // to date.
    const bool planned =
        exporting ? PlanExports(*plan, fileId == 0, shown, error) : PlanImports(*plan, fileId == 0, shown, error);
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        if (!planned) {
            // Every refusal after the flag was set passes through here; otherwise the list would
            // stay busy.
            list_.busy = false;
            return false;
        }
        MarkWaiting(*plan);
    }
    changes_.Changed();

    // Made under the lock, which the worker takes before it can end the batch: the next batch finds it in worker_.
    std::lock_guard<std::mutex> workerLock(list_.mutex);
    // Assigning to a thread that is still joinable would end the program, so `worker_` must have
    // been moved out and joined by now. The lambda holds the plan by shared pointer, which keeps
    // it alive after this call returns.
    worker_ = std::thread([this, plan] {
        // The runner wants a bar of its own; the page's progress comes from each file's bar
        // instead.
        ProgressBar unseen(false, "", 0);
        RunInParallel(
            plan->files.size(), plan->fileThreadCount, [&](size_t index) { Convert(*plan, index); }, unseen);
        {
            std::lock_guard<std::mutex> lock(list_.mutex);
            // Cleared only after the parallel run has returned, so a new batch cannot start while
            // files are still converting.
            list_.busy = false;
        }
        changes_.Changed();
    });
    return true;
}

// Runs on several threads at once, each with its own index and so its own file and job. The list's
// mutex is held only to record the start and the outcome, not during the conversion, so the page
// can read the list meanwhile.
void PageBatch::Convert(Plan& plan, size_t index) {
    ListedFile& file = *plan.files[index];
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        file.status = FileStatus::kRunning;
        file.started = PageClock::now();
    }
    changes_.Changed();
    Product product;
    // Planning fills only one of the two job vectors, and a started batch has at least one job, so
    // this tells exports from imports.
    if (!plan.exports.empty()) {
        ExportJob& job = plan.exports[index];
        EncodeFile(host_, RunOptions{}, job, *file.progress);
        product = {job.succeeded,       job.error,         job.conversion.target,
                   ExportedFormat(job), job.framesEncoded, job.byteCount};
        if (!job.damage.empty()) product.format += " (" + job.damage + "; exported what could be read)";
    } else {
        ImportJob& job = plan.imports[index];
        DecodeFile(host_, plan.importRequest, RunOptions{}, job, *file.progress);
        // "dithered" is left out for 32-bit float even when dithering was chosen. A FLAC import
        // ends in words such as "2 ch 44100 Hz".
        product = {
            job.succeeded,
            job.error,
            job.conversion.target,
            TypeName(plan.options.importType) + " " + std::string(SampleFormatName(plan.importRequest.sampleFormat)) +
                (plan.importRequest.dither && plan.importRequest.sampleFormat != SampleFormat::kFloat32 ? " dithered "
                                                                                                        : " ") +
                std::to_string(job.channelCount) + " ch " + std::to_string(job.sampleRate) + " Hz",
            job.framesOut,
            0};
        if (!job.damage.empty()) product.format += " (" + job.damage + "; imported what could be read)";
        std::error_code ignored;
        // Measured from the finished file. The error code keeps a failed lookup from throwing out
        // of the worker thread.
        if (product.succeeded)
            product.byteCount = int64_t(std::filesystem::file_size(PathFromUtf8(product.path), ignored));
    }
    {
        // Status, error and product change under one lock, so a reader holding the mutex does not
        // find a file done without its product.
        std::lock_guard<std::mutex> lock(list_.mutex);
        file.ended = PageClock::now();
        file.status = product.succeeded ? FileStatus::kDone : FileStatus::kFailed;
        // Applied once for the input's path and once for the target's, so the message speaks of
        // the file's listed name and "the result" instead of work folder paths.
        file.error = InUserNames(InUserNames(product.error, file.path, file.name), product.path, "the result");
        if (product.succeeded) {
            const std::string extension = plan.exports.empty() ? "." + plan.options.importType : ".mp3";
            // A failed file keeps the empty product set while it was waiting. The recipe saved
            // here is what the next request for every file compares.
            file.product = {product.path,
                            DownloadName(file.name, extension),
                            PlainDownloadName(file.name, extension),
                            InKilohertz(product.format),
                            product.frameCount,
                            product.byteCount,
                            plan.recipes[index]};
        }
    }
    changes_.Changed();
}

}  // namespace cli
