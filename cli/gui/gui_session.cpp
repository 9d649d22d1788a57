#include "cli/gui/gui_session.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "apphost/attribute_list.h"
#include "apphost/ui_service.h"
#include "apphost/view_html.h"
#include "cli/commands/batch.h"
#include "cli/commands/export_command.h"
#include "cli/export_settings.h"
#include "cli/commands/import_command.h"
#include "cli/files/input_file.h"
#include "cli/mp3_source.h"
#include "cli/files/pcm_file.h"

namespace cli {
namespace {

constexpr size_t kLongestExtension = 8;

// The extension of a name from the page, lower case, when it is a plain one (".wav"); else empty.
std::string PlainExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot - 1 > kLongestExtension || dot + 1 == name.size()) return {};
    std::string extension = ".";
    for (size_t i = dot + 1; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) || c >= 0x80) return {};
        extension += char(std::tolower(c));
    }
    return extension;
}

// A name the browser may save the product under: the page's name without its extension, with
// everything but plain letters, digits and a few signs replaced, and the product's extension.
std::string DownloadName(const std::string& clientName, const std::string& extension) {
    std::string stem = clientName.substr(0, clientName.size() - PlainExtension(clientName).size());
    const size_t slash = stem.find_last_of("/\\");
    if (slash != std::string::npos) stem.erase(0, slash + 1);
    std::string safe;
    for (char c : stem) {
        const unsigned char u = static_cast<unsigned char>(c);
        safe += u < 0x80 && (std::isalnum(u) || c == ' ' || c == '-' || c == '_' || c == '.') ? c : '_';
    }
    while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ')) safe.erase(safe.begin());
    if (safe.empty()) safe = "sound";
    return safe + extension;
}

// A message about a file in the work folder, in the names the user knows.
std::string InUserNames(std::string message, const std::string& path, const std::string& clientName) {
    for (size_t at = message.find(path); at != std::string::npos; at = message.find(path, at + clientName.size()))
        message.replace(at, path.size(), clientName);
    return message;
}

const char* StatusName(int status) {
    static const char* const kNames[] = {"ready", "waiting", "running", "done", "failed"};
    return kNames[status];
}

nlohmann::json OpenView(const std::string& id, const RefPtr<apphost::View>& view) {
    if (!view) return nullptr;
    return {{"id", id}, {"state", apphost::ViewState(*view.get())}};
}

}  // namespace

struct GuiSession::File {
    int64_t id = 0;
    std::string name;  // the page's name, shown only
    std::string path;  // the upload in the work folder
    bool isMp3 = false;
    PcmFormat format;

    Status status = Status::kReady;
    std::unique_ptr<ProgressBar> progress;  // of the running or last conversion
    std::string error;
    // The product of the last conversion.
    std::string productPath, productName, productFormat;
    int64_t productFrames = 0, productBytes = 0;
};

GuiSession::GuiSession(HostSession& host, WorkFolder& folder, unsigned threadCount)
    : host_(host), folder_(folder), threadCount_(threadCount) {
    auto lock = host_.Lock();
    // The tag editor stays open after the press; the page shows it as a dialog until the user closes it.
    if (RefPtr<apphost::UIService> ui = apphost::SharedUIService(host_.Context())) {
        ui->SetDialogKeeper([this](RefPtr<apphost::View> dialog) {
            CloseEditor();
            editor_ = std::move(dialog);
            editorId_ = "view-" + std::to_string(nextViewNumber_++);
        });
    }
}

GuiSession::~GuiSession() {
    Stop();
    std::thread lastWorker;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lastWorker = std::move(worker_);
    }
    if (lastWorker.joinable()) lastWorker.join();
    auto lock = host_.Lock();
    CloseViews();
    if (RefPtr<apphost::UIService> ui = apphost::SharedUIService(host_.Context())) ui->SetDialogKeeper(nullptr);
}

void GuiSession::Changed() {
    {
        std::lock_guard<std::mutex> lock(changeMutex_);
        ++changeCount_;
    }
    changed_.notify_all();
}

uint64_t GuiSession::WaitForChange(uint64_t seen, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(changeMutex_);
    changed_.wait_for(lock, timeout, [&] { return changeCount_ != seen || stopping_; });
    return changeCount_;
}

void GuiSession::Stop() {
    stopping_ = true;
    Changed();
}

nlohmann::json GuiSession::State() {
    // Counted before reading: the state holds at least every change up to that count.
    uint64_t version = 0;
    {
        std::lock_guard<std::mutex> lock(changeMutex_);
        version = changeCount_;
    }
    nlohmann::json files = nlohmann::json::array();
    bool busy = false, anySound = false, anyMp3 = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy = busy_;
        for (const auto& file : files_) {
            (file->isMp3 ? anyMp3 : anySound) = true;
            nlohmann::json entry = {
                {"id", file->id},
                {"name", file->name},
                {"kind", file->isMp3 ? "mp3" : "sound"},
                {"format", std::string(file->isMp3 ? "MP3 " : "") + std::to_string(file->format.channelCount) +
                               " ch " + std::to_string(file->format.sampleRate) + " Hz, " +
                               std::to_string(file->format.frameCount) + " frames"},
                {"status", StatusName(int(file->status))},
                {"progress", file->progress ? double(file->progress->DoneUnits()) / FileProgress::kUnitsPerFile : 0.0},
                {"error", file->error},
                {"result", nullptr},
                {"download", nullptr},
            };
            if (file->status == Status::kDone) {
                entry["result"] = {{"format", file->productFormat},
                                   {"frames", file->productFrames},
                                   {"bytes", file->productBytes},
                                   {"name", file->productName}};
                entry["download"] = "/api/download/" + std::to_string(file->id);
            }
            files.push_back(std::move(entry));
        }
    }
    auto lock = host_.Lock();
    const nlohmann::json encoding = {
        {"mode", encoding_.vbrQuality ? "vbr" : encoding_.abrKbps ? "abr" : "cbr"},
        {"quality", encoding_.vbrQuality.value_or(shownQuality_)},
        {"kbps", encoding_.abrKbps.value_or(shownAverageKbps_)},
    };
    return {{"version", version},
            {"files", std::move(files)},
            {"encoding", encoding},
            {"settings", anySound ? OpenView(viewId_, view_) : nullptr},
            {"editor", OpenView(editorId_, editor_)},
            {"busy", busy},
            {"canExport", !busy && anySound && view_},
            {"canImport", !busy && anyMp3}};
}

std::optional<std::string> GuiSession::ViewHtml(const std::string& viewId) {
    auto lock = host_.Lock();
    if (view_ && viewId == viewId_) return apphost::RenderViewHtml(*view_.get(), viewId);
    if (editor_ && viewId == editorId_) return apphost::RenderViewHtml(*editor_.get(), viewId);
    return std::nullopt;
}

bool GuiSession::Act(const std::string& viewId, const apphost::UserAction& action, std::string& error) {
    bool taken = false;
    {
        auto lock = host_.Lock();
        apphost::View* view = view_ && viewId == viewId_       ? view_.get()
                              : editor_ && viewId == editorId_ ? editor_.get()
                                                               : nullptr;
        if (!view) {
            error = "that view is no longer open";
            return false;
        }
        // The view may be closed by what the action sets off; it stays alive until the action is over.
        RefPtr<apphost::View> held = RefPtr<apphost::View>::Retain(view);
        taken = apphost::ApplyUserAction(*view, action);
    }
    Changed();
    if (!taken) error = "the view did not take that (" + action.control + " " + action.name + ")";
    return taken;
}

bool GuiSession::CloseDialog(const std::string& viewId, std::string& error) {
    {
        auto lock = host_.Lock();
        if (!editor_ || viewId != editorId_) {
            error = "that dialog is not open";
            return false;
        }
        CloseEditor();
    }
    Changed();
    return true;
}

void GuiSession::CloseEditor() {
    if (editor_) editor_->Close();
    editor_.Reset();
    editorId_.clear();
}

void GuiSession::CloseViews() {
    // The editor works on the settings' tag record, so it goes first.
    CloseEditor();
    if (view_) view_->Close();
    view_.Reset();
    viewId_.clear();
    settings_.Reset();
}

bool GuiSession::ShowSettingsFor(const PcmFormat& format, std::string& error) {
    const SourceAudio source{format.channelCount, format.sampleRate};
    if (view_) {
        // The same settings and view for a new source, as a host keeps them: the module refills what it offers.
        if (source.channelCount != viewSource_.channelCount || source.sampleRate != viewSource_.sampleRate)
            LoadSourceFormat(settings_.get(), source, encoding_);
        viewSource_ = source;
        return true;
    }
    OpenedSettings opened = OpenSettingsView(host_, source, error, encoding_);
    if (!opened.view) return false;
    settings_ = std::move(opened.settings);
    view_ = std::move(opened.view);
    viewId_ = "view-" + std::to_string(nextViewNumber_++);
    viewSource_ = source;
    return true;
}

bool GuiSession::AddFile(const std::string& clientName, const std::string& bytes, std::string& error) {
    auto file = std::make_shared<File>();
    file->name = clientName;
    file->isMp3 = PlainExtension(clientName) == ".mp3";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        file->id = nextFileId_++;
    }
    file->path = folder_.FilePath("in-" + std::to_string(file->id) + PlainExtension(clientName));
    {
        std::ofstream out(file->path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            error = clientName + ": cannot keep the file in " + folder_.Path();
            std::filesystem::remove(file->path);
            return false;
        }
    }
    bool readable = false;
    if (file->isMp3) {
        if (auto source = Mp3Source::Open(host_, file->path, error)) {
            file->format = PcmFormat{source->ChannelCount(), source->SampleRate(), source->FrameCount()};
            readable = true;
        }
    } else if (auto input = InputFile::Open(file->path, error)) {
        if (auto reader = PcmReader::Open(*input, error)) {
            file->format = reader->Format();
            readable = true;
        }
    }
    if (!readable) {
        error = InUserNames(error, file->path, clientName);
        std::filesystem::remove(file->path);
        return false;
    }
    bool firstSound = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        firstSound = !file->isMp3 && std::none_of(files_.begin(), files_.end(), [](const auto& f) { return !f->isMp3; });
    }
    if (firstSound) {
        auto lock = host_.Lock();
        if (!ShowSettingsFor(file->format, error)) {
            std::filesystem::remove(file->path);
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.push_back(std::move(file));
    }
    Changed();
    return true;
}

bool GuiSession::SetEncoding(const std::string& mode, double quality, int32_t averageKbps, std::string& error) {
    EncodingChoice choice;
    if (mode == "vbr") {
        if (!(quality >= kBestVbrQuality && quality <= kSmallestVbrQuality)) {
            error = "the quality is 0 (best) to 9.999 (smallest)";
            return false;
        }
        choice.vbrQuality = quality;
    } else if (mode == "abr") {
        if (averageKbps < kLowestAverageKbps || averageKbps > kHighestAverageKbps) {
            error = "the average bit rate is 8 to 320 kbit/s";
            return false;
        }
        choice.abrKbps = averageKbps;
    } else if (mode != "cbr") {
        error = "no such encoding mode: " + mode;
        return false;
    }
    {
        auto lock = host_.Lock();
        if (choice.vbrQuality) shownQuality_ = *choice.vbrQuality;
        if (choice.abrKbps) shownAverageKbps_ = *choice.abrKbps;
        const bool modeChanged = choice.vbrQuality.has_value() != encoding_.vbrQuality.has_value() ||
                                 choice.abrKbps.has_value() != encoding_.abrKbps.has_value();
        encoding_ = choice;
        // As a host tells the settings of a new source: the module refills the rates it offers.
        if (modeChanged && settings_) LoadSourceFormat(settings_.get(), viewSource_, encoding_);
    }
    Changed();
    return true;
}

bool GuiSession::Clear(std::string& error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) {
            error = "wait until the conversions are done";
            return false;
        }
        for (const auto& file : files_) {
            std::filesystem::remove(file->path);
            if (!file->productPath.empty()) std::filesystem::remove(file->productPath);
        }
        files_.clear();
    }
    {
        // The settings and their view stay for the next files, as a host's export dialog does; the editor closes.
        auto lock = host_.Lock();
        CloseEditor();
    }
    Changed();
    return true;
}

struct GuiSession::Batch {
    std::vector<std::shared_ptr<File>> files;
    std::vector<ExportJob> exports;  // one per file when exporting
    std::vector<ImportJob> imports;  // one per file when importing
    ImportRequest importRequest;
    unsigned fileThreadCount = 1;
};

// What one file's conversion made.
struct GuiSession::Product {
    bool succeeded = false;
    std::string error, path, format;
    int64_t frameCount = 0, byteCount = 0;
};

bool GuiSession::StartExport(std::string& error) { return StartBatch(true, error); }
bool GuiSession::StartImport(std::string& error) { return StartBatch(false, error); }

bool GuiSession::PlanExports(Batch& batch, std::string& error) {
    auto lock = host_.Lock();
    auto shown = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    if (!settings_ || settings_->StoreAttributes(shown.get()) != kResultOk) {
        error = "the module's settings gave no export description";
        return false;
    }
    // The files of the view's format take what the view shows; others get settings of their own with
    // the same choices, at a rate offered for their format.
    std::map<std::pair<int32_t, int32_t>, RefPtr<apphost::AttributeList>> descriptions;
    if (!PutModeForWriter(encoding_, *shown.get(), error)) return false;
    descriptions[{viewSource_.channelCount, viewSource_.sampleRate}] = shown;
    ExportChoices choices;
    choices.encoding = encoding_;
    choices.bitRateKbps = int32_t(std::lround(shown->Float("AudioBitRate").value_or(0.0) / 1000.0));
    choices.highQuality = shown->Integer("Harwendale MP3 HighQuality Mode").value_or(0) == 1;
    choices.addTag = shown->Integer("Add ID3v1 Tag").value_or(0) == 1;
    if (*choices.addTag) choices.tag = TagFieldsFromMediaAttributes(*shown.get());

    // As the export command does: files at once times encoder threads per file is about the core count.
    const CoreShare share = ShareCores(batch.files.size(), threadCount_, 0);
    batch.fileThreadCount = share.fileThreadCount;
    const AttributeValue encoderThreads = MakeIntegerAttribute(share.encoderThreadCount);
    for (const auto& file : batch.files) {
        auto& description = descriptions[{file->format.channelCount, file->format.sampleRate}];
        if (!description) {
            PreparedSettings prepared = PrepareExportSettings(
                host_, SourceAudio{file->format.channelCount, file->format.sampleRate}, choices, false, error);
            if (!prepared.description) {
                error = file->name + ": " + error;
                return false;
            }
            description = prepared.description;
        }
        description->SetValue("Harwendale MP3 Encoder Threads", &encoderThreads, 0);
        ExportJob& job = batch.exports.emplace_back();
        job.conversion.input = file->path;
        job.conversion.target = folder_.FilePath("out-" + std::to_string(file->id) + ".mp3");
        job.source = file->format;
        job.description = description;
    }
    return true;
}

void GuiSession::PlanImports(Batch& batch) {
    batch.importRequest.sampleFormat = SampleFormat::kInteger16;
    batch.fileThreadCount = ThreadCountFor(batch.files.size(), threadCount_);
    for (const auto& file : batch.files) {
        ImportJob& job = batch.imports.emplace_back();
        job.conversion.input = file->path;
        job.conversion.target = folder_.FilePath("out-" + std::to_string(file->id) + ".wav");
        job.typeName = job.conversion.target;
    }
}

bool GuiSession::StartBatch(bool exporting, std::string& error) {
    auto batch = std::make_shared<Batch>();
    std::thread lastWorker;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) {
            error = "wait until the conversions are done";
            return false;
        }
        for (const auto& file : files_)
            if (file->isMp3 != exporting) batch->files.push_back(file);
        if (batch->files.empty()) {
            error = exporting ? "add a sound file to export" : "add an MP3 file to import";
            return false;
        }
        busy_ = true;
        lastWorker = std::move(worker_);
    }
    if (lastWorker.joinable()) lastWorker.join();  // it has ended the last batch

    const bool planned = exporting ? PlanExports(*batch, error) : (PlanImports(*batch), true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!planned) {
            busy_ = false;
            return false;
        }
        for (const auto& file : batch->files) {
            file->status = Status::kWaiting;
            file->progress = std::make_unique<ProgressBar>(false, "", FileProgress::kUnitsPerFile);
            file->error.clear();
            if (!file->productPath.empty()) std::filesystem::remove(file->productPath);
            file->productPath.clear();
        }
    }
    Changed();

    // Made under the lock, which the worker takes before it can end the batch: the next batch finds it in worker_.
    std::lock_guard<std::mutex> lock(mutex_);
    worker_ = std::thread([this, batch] {
        ProgressBar unseen(false, "", 0);
        RunInParallel(batch->files.size(), batch->fileThreadCount, [&](size_t index) { Convert(*batch, index); },
                      unseen);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
        }
        Changed();
    });
    return true;
}

void GuiSession::Convert(Batch& batch, size_t index) {
    File& file = *batch.files[index];
    {
        std::lock_guard<std::mutex> lock(mutex_);
        file.status = Status::kRunning;
    }
    Changed();
    Product product;
    if (!batch.exports.empty()) {
        ExportJob& job = batch.exports[index];
        EncodeFile(host_, job, *file.progress);
        product = {job.succeeded, job.error, job.conversion.target, ExportedFormat(job), job.framesEncoded,
                   job.byteCount};
    } else {
        ImportJob& job = batch.imports[index];
        DecodeFile(host_, batch.importRequest, RunOptions{}, job, *file.progress);
        product = {job.succeeded, job.error, job.conversion.target,
                   "WAV " + std::string(SampleFormatName(batch.importRequest.sampleFormat)) + " " +
                       std::to_string(job.channelCount) + " ch " + std::to_string(job.sampleRate) + " Hz",
                   job.framesOut, 0};
        if (!job.damage.empty()) product.format += " (" + job.damage + "; imported what could be read)";
        std::error_code ignored;
        if (product.succeeded) product.byteCount = int64_t(std::filesystem::file_size(product.path, ignored));
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        file.status = product.succeeded ? Status::kDone : Status::kFailed;
        file.error = InUserNames(InUserNames(product.error, file.path, file.name), product.path, "the result");
        if (product.succeeded) {
            file.productPath = product.path;
            file.productName = DownloadName(file.name, batch.exports.empty() ? ".wav" : ".mp3");
            file.productFormat = product.format;
            file.productFrames = product.frameCount;
            file.productBytes = product.byteCount;
        }
    }
    Changed();
}

std::optional<GuiSession::Download> GuiSession::FindDownload(int64_t fileId) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& file : files_) {
        if (file->id != fileId || file->status != Status::kDone) continue;
        const bool mp3 = PlainExtension(file->productPath) == ".mp3";
        return Download{file->productPath, file->productName, mp3 ? "audio/mpeg" : "audio/wav"};
    }
    return std::nullopt;
}

}  // namespace cli
