#include "cli/gui/gui_session.h"

#include <strings.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "apphost/attribute_list.h"
#include "apphost/ui_service.h"
#include "apphost/view_html.h"
#include "cli/convert/batch.h"
#include "cli/convert/export_job.h"
#include "cli/convert/import_job.h"
#include "cli/session/export_settings.h"
#include "cli/files/input_file.h"
#include "cli/files/pcm_file.h"
#include "cli/session/mp3_source.h"
#include "cli/tags/file_tags.h"

namespace cli {
namespace {

constexpr size_t kLongestExtension = 8;
// Speed and time left are guesses until a conversion has run this long.
constexpr double kShortestTimedSeconds = 0.2;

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

// The page's name without folders and without its extension.
std::string Stem(const std::string& clientName) {
    std::string stem = clientName.substr(0, clientName.size() - PlainExtension(clientName).size());
    const size_t slash = stem.find_last_of("/\\");
    if (slash != std::string::npos) stem.erase(0, slash + 1);
    return stem;
}

// The length of the UTF-8 sequence at `at`, or 0 when it is not one (overlong, surrogate, beyond U+10FFFF).
size_t Utf8SequenceLength(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    uint32_t point = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        point = point << 6 | (next & 0x3F);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

// Names the browser may save a product under: the page's name with the product's extension, as UTF-8
// (controls, separators and broken sequences replaced) and as printable ASCII.
std::string DownloadName(const std::string& clientName, const std::string& extension) {
    const std::string stem = Stem(clientName);
    std::string safe;
    for (size_t at = 0; at < stem.size();) {
        const size_t length = Utf8SequenceLength(stem, at);
        const unsigned char c = static_cast<unsigned char>(stem[at]);
        if (length == 0 || c < 0x20 || c == 0x7F || std::string_view("\"*:<>?|").find(char(c)) != std::string_view::npos) {
            safe += '_';
            at += length ? length : 1;
        } else {
            safe.append(stem, at, length);
            at += length;
        }
    }
    while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ')) safe.erase(safe.begin());
    if (safe.empty()) safe = "sound";
    return safe + extension;
}

std::string PlainDownloadName(const std::string& clientName, const std::string& extension) {
    std::string safe;
    for (char c : Stem(clientName)) {
        const unsigned char u = static_cast<unsigned char>(c);
        safe += u < 0x80 && (std::isalnum(u) || c == ' ' || c == '-' || c == '_' || c == '.') ? c : '_';
    }
    while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ')) safe.erase(safe.begin());
    if (safe.empty()) safe = "sound";
    return safe + extension;
}

// A message about a file in the work folder, in the names the user knows.
std::string InUserNames(std::string message, const std::string& path, const std::string& clientName) {
    if (path.empty()) return message;
    for (size_t at = message.find(path); at != std::string::npos; at = message.find(path, at + clientName.size()))
        message.replace(at, path.size(), clientName);
    return message;
}

// "44.1 kHz", "48 kHz", "11.025 kHz": a rate as people write it.
std::string Kilohertz(int64_t hertz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(hertz) / 1000.0);
    std::string number = text;
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
    return number + " kHz";
}

// The program's "44100 Hz" in a text for the page, as kHz.
std::string InKilohertz(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t hz = text.find(" Hz", at);
        if (hz == std::string::npos) break;
        size_t digits = hz;
        while (digits > at && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
        out.append(text, at, digits - at);
        if (digits == hz) {
            out += " Hz";
        } else {
            out += Kilohertz(std::atoll(text.substr(digits, hz - digits).c_str()));
        }
        at = hz + 3;
    }
    return out + text.substr(at);
}

std::string Duration(double seconds) {
    const int64_t whole = int64_t(std::lround(seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)(whole / 3600), (long long)(whole / 60 % 60),
                      (long long)(whole % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", (long long)(whole / 60), (long long)(whole % 60));
    return text;
}

std::string ChannelWords(int32_t channelCount) {
    return channelCount == 1 ? "mono" : channelCount == 2 ? "stereo" : std::to_string(channelCount) + " channels";
}

const char* StatusName(int status) {
    static const char* const kNames[] = {"ready", "waiting", "running", "done", "failed"};
    return kNames[status];
}

nlohmann::json OpenView(const std::string& id, const RefPtr<apphost::View>& view) {
    if (!view) return nullptr;
    return {{"id", id}, {"state", apphost::ViewState(*view.get())}};
}

nlohmann::json TagJson(const TagFields& tag) {
    nlohmann::json fields = nlohmann::json::object();
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"title", &tag.title}, {"artist", &tag.artist}, {"album", &tag.album}, {"comment", &tag.comment},
        {"genre", &tag.genre}};
    for (const auto& [key, value] : texts)
        if (*value) fields[key] = **value;
    if (tag.year) fields["year"] = *tag.year;
    if (tag.track) fields["track"] = *tag.track;
    return fields;
}

// What a tag of the page writes: the fields it has, every other one empty, so that nothing the
// module's record remembers from elsewhere comes along.
TagFields OnlyTheseFields(TagFields tag) {
    for (auto* text : {&tag.title, &tag.artist, &tag.album, &tag.comment})
        if (!*text) *text = std::string();
    if (!tag.track) tag.track = 0;
    return tag;
}

// A field the user left in the editor: a text, or a number where 0 means none. `edits` records it as
// the command line takes it, an emptied text as one to remove.
void TakeEditorField(const std::string& name, const std::string& value, TagFields& tag, TagFields& edits) {
    const long parsed = std::strtol(value.c_str(), nullptr, 10);
    const auto number = parsed > 0 ? std::optional<int32_t>(int32_t(parsed)) : std::nullopt;
    const auto text = value.empty() ? std::nullopt : std::optional<std::string>(value);
    const std::pair<const char*, std::optional<std::string> TagFields::*> texts[] = {
        {"title", &TagFields::title}, {"artist", &TagFields::artist}, {"album", &TagFields::album},
        {"comment", &TagFields::comment}, {"genre", &TagFields::genre}};
    for (const auto& [field, member] : texts) {
        if (name != field) continue;
        tag.*member = text;
        edits.*member = value;
    }
    if (name == "year") tag.year = edits.year = number;
    if (name == "track") tag.track = edits.track = number;
}

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

std::string GuiSession::UploadTooLarge(const std::string& clientName) {
    return clientName + ": larger than the " + std::to_string(kLargestUploadBytes >> 30) +
           " GiB this page takes for one file";
}

struct GuiSession::File {
    int64_t id = 0;
    std::string name;  // the page's name, shown only
    std::string path;  // the upload in the work folder
    bool isMp3 = false;
    PcmFormat format;
    SourceTags source;  // the file's own tags, carried as export carries them
    TagFields tag;      // the ID3v1 fields: the source's, then as the user edited them
    TagFields edits;    // what the user changed, which an ID3v2 tag gets over the source's

    Status status = Status::kReady;
    std::unique_ptr<ProgressBar> progress;  // of the running or last conversion
    Clock::time_point started;              // of the running or last conversion
    std::optional<Clock::time_point> ended;
    std::string error;
    // The product of the last conversion.
    std::string productPath, productName, productPlainName, productFormat;
    int64_t productFrames = 0, productBytes = 0;

    double Seconds() const { return format.sampleRate > 0 ? double(format.frameCount) / format.sampleRate : 0.0; }
    double DoneFraction() const {
        return progress ? double(progress->DoneUnits()) / FileProgress::kUnitsPerFile : 0.0;
    }
};

// Speed in seconds of sound a second and the seconds left, from what is done after `elapsed` seconds.
static nlohmann::json Timing(double doneSeconds, double totalSeconds, double elapsed, bool over) {
    nlohmann::json timing = {{"speed", nullptr}, {"secondsLeft", nullptr}};
    if ((over ? elapsed <= 0 : elapsed < kShortestTimedSeconds) || doneSeconds <= 0) return timing;
    const double speed = doneSeconds / elapsed;
    timing["speed"] = std::round(speed * 10) / 10;
    timing["secondsLeft"] = over ? 0.0 : std::ceil(std::max(0.0, totalSeconds - doneSeconds) / speed);
    return timing;
}

GuiSession::GuiSession(HostSession& host, WorkFolder& folder, unsigned threadCount)
    : host_(host), folder_(folder), threadCount_(threadCount) {
    auto lock = host_.Lock();
    genres_ = OfferedGenreNames(host_);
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
    nlohmann::json batch = nullptr;
    bool busy = false, anySound = false, anyMp3 = false, anyResult = false;
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy = busy_;
        for (const auto& file : files_) {
            (file->isMp3 ? anyMp3 : anySound) = true;
            const double fraction = file->DoneFraction();
            const double elapsed =
                std::chrono::duration<double>(file->ended.value_or(now) - file->started).count();
            nlohmann::json entry = {
                {"id", file->id},
                {"name", file->name},
                {"kind", file->isMp3 ? "mp3" : "sound"},
                {"format", std::string(file->isMp3 ? "MP3, " : "") + ChannelWords(file->format.channelCount) +
                               ", " + Kilohertz(file->format.sampleRate) + ", " + Duration(file->Seconds())},
                {"status", StatusName(int(file->status))},
                {"progress", fraction},
                {"timing", file->status == Status::kRunning || file->status == Status::kDone
                               ? Timing(fraction * file->Seconds(), file->Seconds(), elapsed,
                                        file->status == Status::kDone)
                               : nlohmann::json(nullptr)},
                {"error", file->error},
                {"tag", file->isMp3 ? nlohmann::json(nullptr) : TagJson(file->tag)},
                {"result", nullptr},
                {"download", nullptr},
            };
            if (file->status == Status::kDone) {
                anyResult = true;
                entry["result"] = {{"format", file->productFormat},
                                   {"frames", file->productFrames},
                                   {"bytes", file->productBytes},
                                   {"name", file->productName}};
                entry["download"] = "/api/download/" + std::to_string(file->id);
            }
            files.push_back(std::move(entry));
        }
        if (!batchFiles_.empty()) {
            double done = 0, total = 0;
            bool over = true;
            Clock::time_point last = batchStarted_;
            for (const auto& file : batchFiles_) {
                done += file->DoneFraction() * file->Seconds();
                total += file->Seconds();
                over = over && file->ended;
                if (file->ended) last = std::max(last, *file->ended);
            }
            const double elapsed = std::chrono::duration<double>((over ? last : now) - batchStarted_).count();
            batch = Timing(done, total, elapsed, over);
            batch["progress"] = total > 0 ? done / total : 1.0;
            batch["running"] = !over;
        }
    }
    auto lock = host_.Lock();
    nlohmann::json editor = OpenView(editorId_, editor_);
    if (editor.is_object()) editor["file"] = editorFileId_;
    const nlohmann::json encoding = {
        {"mode", encoding_.vbrQuality ? "vbr" : encoding_.abrKbps ? "abr" : "cbr"},
        {"quality", encoding_.vbrQuality.value_or(shownQuality_)},
        {"kbps", encoding_.abrKbps.value_or(shownAverageKbps_)},
    };
    return {{"version", version},
            {"files", std::move(files)},
            {"encoding", encoding},
            {"batch", std::move(batch)},
            {"settings", anySound ? OpenView(viewId_, view_) : nullptr},
            {"bitRateRefusal", bitRateRefusal_},
            {"editor", std::move(editor)},
            {"busy", busy},
            {"uploadLimitBytes", kLargestUploadBytes},
            {"canExport", !busy && anySound && view_},
            {"canImport", !busy && anyMp3},
            {"canDownloadAll", !busy && anyResult}};
}

std::optional<std::string> GuiSession::ViewHtml(const std::string& viewId) {
    auto lock = host_.Lock();
    if (view_ && viewId == viewId_) return apphost::RenderViewHtml(*view_.get(), viewId);
    if (editor_ && viewId == editorId_) return apphost::RenderViewHtml(*editor_.get(), viewId);
    return std::nullopt;
}

std::string GuiSession::BitRateRefusal(const std::string& typed) const {
    const auto slider = view_->Find("slider", "bitrate");
    if (!slider || slider->entries.empty()) return {};
    std::string trimmed = typed;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(trimmed.begin());
    for (const std::string& entry : slider->entries)
        if (entry == trimmed) return {};
    char* end = nullptr;
    const long kilobits = std::strtol(trimmed.c_str(), &end, 10);
    const bool number = !trimmed.empty() && *end == '\0';
    // The offered rates on either side of the typed one.
    std::vector<std::string> nearest;
    if (number) {
        std::string below, above;
        for (const std::string& entry : slider->entries) {
            const long offered = std::atol(entry.c_str());
            if (offered < kilobits) below = entry;
            if (offered > kilobits && above.empty()) above = entry;
        }
        for (const std::string& entry : {below, above})
            if (!entry.empty()) nearest.push_back(entry);
    }
    const std::string offered = nearest.empty() ? "offered: " + slider->entries.front() + " to " +
                                                      slider->entries.back()
                                                : "nearest offered: " + nearest.front() +
                                                      (nearest.size() > 1 ? " and " + nearest.back() : "");
    return "bit rate " + (number ? std::to_string(kilobits) + " kbit/s" : "\"" + trimmed + "\"") +
           " is not offered for " + ChannelWords(viewSource_.channelCount) + " (" + offered + " kbit/s)";
}

void GuiSession::ReturnSampleRate() {
    const auto menu = view_->Find("optmenu", "samplerate");
    if (!menu || !menu->enabled) return;
    for (const int32_t rate : {chosenSampleRate_, viewSource_.sampleRate}) {
        if (rate <= 0) continue;
        const std::string label = SampleRateLabel(rate);
        if (std::find(menu->entries.begin(), menu->entries.end(), label) == menu->entries.end()) continue;
        if (menu->value != label) view_->PickMenuEntry("samplerate", label);
        return;
    }
}

bool GuiSession::Act(const std::string& viewId, const apphost::UserAction& action, std::string& error) {
    bool taken = false;
    {
        auto lock = host_.Lock();
        const bool onSettings = view_ && viewId == viewId_;
        apphost::View* view = onSettings ? view_.get() : editor_ && viewId == editorId_ ? editor_.get() : nullptr;
        if (!view) {
            error = "that view is no longer open";
            return false;
        }
        // The view's own button edits what every file gets; each file's row has one for its own tag.
        if (onSettings && action.control == "button" && action.name == "id3tag") {
            editorFileId_ = 0;
            taken = OpenEditorWith(TagFields{}, error);
            lock.unlock();
            Changed();
            return taken;
        }
        if (onSettings && action.control == "valuebox" && action.name == "bitrate") {
            bitRateRefusal_ = BitRateRefusal(action.value);
            if (!bitRateRefusal_.empty()) {
                error = bitRateRefusal_;
                lock.unlock();
                Changed();
                return false;
            }
        }
        // The view may be closed by what the action sets off; it stays alive until the action is over.
        RefPtr<apphost::View> held = RefPtr<apphost::View>::Retain(view);
        taken = apphost::ApplyUserAction(*view, action);
        if (taken && onSettings) {
            if (action.name == "bitrate") bitRateRefusal_.clear();
            if (action.control == "menu" && action.name == "samplerate")
                chosenSampleRate_ = int32_t(std::lround(std::atof(action.value.c_str()) * 1000.0));
            if (action.name == "bitrate" || action.name == "highquality") ReturnSampleRate();
        }
        if (taken && !onSettings) {
            // What the user types is written: the page ticks the box that says so, where the user sees it.
            editorChanged_.insert(action.name);
            if (view_) view_->Tick("addtag", true);
        }
    }
    Changed();
    if (!taken) error = "the view did not take that (" + action.control + " " + action.name + ")";
    return taken;
}

bool GuiSession::OpenEditorWith(const TagFields& fields, std::string& error) {
    if (!view_) {
        error = "add a sound file first";
        return false;
    }
    CloseEditor();
    if (!view_->Press("id3tag") || !editor_) {
        error = "the tag editor did not open";
        return false;
    }
    // The module's record remembers the last tag it held; the editor shows only what this file has.
    const TagFields shown = OnlyTheseFields(fields);
    editor_->Type("title", *shown.title);
    editor_->Type("artist", *shown.artist);
    editor_->Type("album", *shown.album);
    editor_->Type("comment", *shown.comment);
    editor_->Type("track", std::to_string(*shown.track));
    editor_->Type("year", std::to_string(shown.year.value_or(0)));
    if (fields.genre) {
        for (const std::string& genre : genres_)
            if (strcasecmp(genre.c_str(), fields.genre->c_str()) == 0) editor_->PickMenuEntry("genre", genre);
    }
    editorChanged_.clear();
    return true;
}

bool GuiSession::OpenTagEditor(int64_t fileId, std::string& error) {
    TagFields fields;
    if (fileId != 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f->id == fileId; });
        if (found == files_.end() || (*found)->isMp3) {
            error = "that file is not in the list";
            return false;
        }
        fields = (*found)->tag;
    }
    bool opened = false;
    {
        auto lock = host_.Lock();
        editorFileId_ = fileId;
        opened = OpenEditorWith(fields, error);
    }
    Changed();
    return opened;
}

bool GuiSession::CloseDialog(const std::string& viewId, std::string& error) {
    std::vector<std::pair<std::string, std::string>> changed;
    int64_t fileId = 0;
    {
        auto lock = host_.Lock();
        if (!editor_ || viewId != editorId_) {
            error = "that dialog is not open";
            return false;
        }
        const nlohmann::json state = apphost::ViewState(*editor_.get());
        const auto parameters = state.find("parameters");
        for (const std::string& name : editorChanged_) {
            if (parameters == state.end() || !parameters->contains(name)) continue;
            const nlohmann::json& parameter = (*parameters)[name];
            const auto value = parameter.find("value");
            if (value != parameter.end() && value->is_string()) changed.emplace_back(name, value->get<std::string>());
        }
        fileId = editorFileId_;
        CloseEditor();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& file : files_) {
            if (file->isMp3 || (fileId != 0 && file->id != fileId)) continue;
            for (const auto& [name, value] : changed) TakeEditorField(name, value, file->tag, file->edits);
        }
    }
    Changed();
    return true;
}

void GuiSession::CloseEditor() {
    if (editor_) editor_->Close();
    editor_.Reset();
    editorId_.clear();
    editorChanged_.clear();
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
        ReturnSampleRate();
        return true;
    }
    OpenedSettings opened = OpenSettingsView(host_, source, error, encoding_);
    if (!opened.view) return false;
    settings_ = std::move(opened.settings);
    view_ = std::move(opened.view);
    viewId_ = "view-" + std::to_string(nextViewNumber_++);
    viewSource_ = source;
    ReturnSampleRate();
    return true;
}

int64_t GuiSession::ReserveUpload(const std::string& clientName, std::string& path) {
    int64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = nextFileId_++;
    }
    path = folder_.FilePath("in-" + std::to_string(id) + PlainExtension(clientName));
    return id;
}

bool GuiSession::AddFile(int64_t id, const std::string& clientName, const std::string& path, std::string& error) {
    auto file = std::make_shared<File>();
    file->id = id;
    file->name = clientName;
    file->path = path;
    file->isMp3 = PlainExtension(clientName) == ".mp3";
    bool readable = false;
    if (file->isMp3) {
        if (auto source = Mp3Source::Open(host_, file->path, error)) {
            file->format = PcmFormat{source->ChannelCount(), source->SampleRate(), source->FrameCount()};
            readable = true;
        }
    } else if (auto input = InputFile::Open(file->path, error)) {
        if (auto reader = PcmReader::Open(*input, error)) {
            file->format = reader->Format();
            // The source's own tag, as an export carries it.
            file->source = ReadSourceTags(input->Descriptor(), file->path);
            file->tag = FitForID3v1(file->source.fields, genres_);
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
    {
        auto lock = host_.Lock();
        if (firstSound && !ShowSettingsFor(file->format, error)) {
            std::filesystem::remove(file->path);
            return false;
        }
        // A file that brings a tag gets it written; the box shows that, and unticked writes none.
        if (file->tag.Any() && view_) view_->Tick("addtag", true);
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
        if (modeChanged && settings_) {
            LoadSourceFormat(settings_.get(), viewSource_, encoding_);
            if (view_) ReturnSampleRate();
        }
    }
    Changed();
    return true;
}

bool GuiSession::DismissError(int64_t fileId, std::string& error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f->id == fileId; });
        if (found == files_.end() || (*found)->status != Status::kFailed) {
            error = "that file has no error to dismiss";
            return false;
        }
        (*found)->status = Status::kReady;
        (*found)->error.clear();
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
        batchFiles_.clear();
    }
    {
        // The settings and their view stay for the next files, as a host's export dialog does; what the
        // files had goes: their tags (also from the module's record), the rate chosen for them.
        auto lock = host_.Lock();
        if (view_ && OpenEditorWith(TagFields{}, error)) CloseEditor();
        CloseEditor();
        editorFileId_ = 0;
        chosenSampleRate_ = 0;
        bitRateRefusal_.clear();
    }
    error.clear();
    Changed();
    return true;
}

struct GuiSession::Batch {
    std::vector<std::shared_ptr<File>> files;
    struct Tags {
        TagFields id3v1;
        SourceTags source;
        TagFields edits;
    };
    std::vector<Tags> tags;  // each file's, as they were when the batch started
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
    // Each file is prepared as the command line prepares it, with the view's choices and its own tag:
    // files of the view's format at the rate the view shows, others at the rate the user chose, or
    // else at their own (or the nearest offered).
    ExportChoices choices;
    choices.encoding = encoding_;
    choices.bitRateKbps = int32_t(std::lround(shown->Float("AudioBitRate").value_or(0.0) / 1000.0));
    choices.highQuality = shown->Integer("Harwendale MP3 HighQuality Mode").value_or(0) == 1;
    choices.addTag = shown->Integer("Add ID3v1 Tag").value_or(0) == 1;
    choices.rememberedGenreCounts = false;
    const auto menu = view_->Find("optmenu", "samplerate");
    const int32_t shownRate = menu && menu->enabled ? int32_t(std::lround(std::atof(menu->value.c_str()) * 1000.0)) : 0;

    // As the export command does: files at once times encoder threads per file is about the core count.
    const CoreShare share = ShareCores(batch.files.size(), threadCount_, 0);
    batch.fileThreadCount = share.fileThreadCount;
    const AttributeValue encoderThreads = MakeIntegerAttribute(share.encoderThreadCount);
    for (size_t index = 0; index < batch.files.size(); ++index) {
        const auto& file = batch.files[index];
        const SourceAudio source{file->format.channelCount, file->format.sampleRate};
        ExportChoices fileChoices = choices;
        const bool viewFormat =
            source.channelCount == viewSource_.channelCount && source.sampleRate == viewSource_.sampleRate;
        if (*choices.highQuality) {
            fileChoices.sampleRateHz.reset();
        } else if (viewFormat && shownRate > 0) {
            fileChoices.sampleRateHz = shownRate;
        } else if (chosenSampleRate_ > 0) {
            fileChoices.sampleRateHz = chosenSampleRate_;
        }
        const Batch::Tags& tags = batch.tags[index];
        if (*choices.addTag) fileChoices.tag = OnlyTheseFields(tags.id3v1);
        PreparedSettings prepared = PrepareExportSettings(host_, source, fileChoices, false, error);
        if (!prepared.description) {
            error = file->name + ": " + error;
            return false;
        }
        prepared.description->SetValue("Harwendale MP3 Encoder Threads", &encoderThreads, 0);
        ExportJob& job = batch.exports.emplace_back();
        job.conversion.input = file->path;
        job.conversion.target = folder_.FilePath("out-" + std::to_string(file->id) + ".mp3");
        job.source = file->format;
        job.description = prepared.description;
        // As export carries a file's tags: no year where none is known, and an ID3v2 tag for what ID3v1
        // has no room for.
        if (*choices.addTag) {
            job.id3v1WithoutYear = !tags.id3v1.year;
            if (tags.source.HoldMoreThanID3v1(genres_)) job.id3v2Tag = NewID3v2Tag{tags.source, tags.edits, 4};
        }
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
        for (const auto& file : files_) {
            if (file->isMp3 == exporting) continue;
            batch->files.push_back(file);
            batch->tags.push_back({file->tag, file->source, file->edits});
        }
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
        batchStarted_ = Clock::now();
        batchFiles_ = batch->files;
        for (const auto& file : batch->files) {
            file->status = Status::kWaiting;
            file->progress = std::make_unique<ProgressBar>(false, "", FileProgress::kUnitsPerFile);
            file->started = batchStarted_;
            file->ended.reset();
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
        file.started = Clock::now();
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
        file.ended = Clock::now();
        file.status = product.succeeded ? Status::kDone : Status::kFailed;
        file.error = InUserNames(InUserNames(product.error, file.path, file.name), product.path, "the result");
        if (product.succeeded) {
            const std::string extension = batch.exports.empty() ? ".wav" : ".mp3";
            file.productPath = product.path;
            file.productName = DownloadName(file.name, extension);
            file.productPlainName = PlainDownloadName(file.name, extension);
            file.productFormat = InKilohertz(product.format);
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
        return Download{file->productPath, file->productName, file->productPlainName,
                        mp3 ? "audio/mpeg" : "audio/wav"};
    }
    return std::nullopt;
}

std::optional<GuiSession::Download> GuiSession::MakeArchive(std::string& error) {
    std::vector<std::pair<std::string, std::string>> members;  // path, name in the archive
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) {
            error = "wait until the conversions are done";
            return std::nullopt;
        }
        std::set<std::string> taken;
        for (const auto& file : files_) {
            if (file->status != Status::kDone) continue;
            // Two sources of one name give "song.mp3" and "song (2).mp3".
            std::string name = file->productName;
            const size_t dot = name.rfind('.');
            for (int copy = 2; !taken.insert(name).second; ++copy)
                name = file->productName.substr(0, dot) + " (" + std::to_string(copy) + ")" +
                       file->productName.substr(dot);
            members.emplace_back(file->productPath, name);
        }
        path = folder_.FilePath("all-" + std::to_string(nextArchiveNumber_++) + ".zip");
    }
    if (members.empty()) {
        error = "there is no result yet";
        return std::nullopt;
    }
    int failure = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &failure));
    if (!archive) {
        error = "cannot make the archive in the work folder";
        return std::nullopt;
    }
    for (const auto& [memberPath, name] : members) {
        // Read from the file when the archive is written, so no result is held in memory.
        zip_source_t* source = zip_source_file(archive.get(), memberPath.c_str(), 0, -1);
        const zip_int64_t index =
            source ? zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8) : zip_int64_t(-1);
        if (index < 0) {
            if (source) zip_source_free(source);
            error = name + ": cannot add it to the archive";
            return std::nullopt;
        }
        // MP3 and WAV data hardly shrink; stored members are written at the disk's speed.
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive.get()) != 0) {
        error = std::string("cannot write the archive: ") + zip_strerror(archive.get());
        std::filesystem::remove(path);
        return std::nullopt;
    }
    archive.release();
    return Download{path, "mp3host.zip", "mp3host.zip", "application/zip"};
}

}  // namespace cli
