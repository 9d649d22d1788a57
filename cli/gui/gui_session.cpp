#include "cli/gui/gui_session.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "cli/gui/page_archive.h"
#include "cli/gui/page_names.h"
#include "cli/gui/page_tags.h"
#include "cli/gui/page_uploads.h"

namespace cli {

GuiSession::GuiSession(HostSession& host, WorkFolder& folder, unsigned threadCount)
    : host_(host), folder_(folder), editor_(host), batch_(host, folder, editor_, list_, changes_, threadCount) {}

GuiSession::~GuiSession() { Stop(); }

uint64_t GuiSession::WaitForChange(uint64_t seen, std::chrono::milliseconds timeout) {
    return changes_.WaitForChange(seen, timeout);
}

void GuiSession::Stop() { changes_.Stop(); }

nlohmann::json GuiSession::State() {
    // Counted before reading: the state holds at least every change up to that count.
    const uint64_t version = changes_.Count();
    bool busy = false;
    ListState listed;
    const PageClock::time_point now = PageClock::now();
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        busy = list_.busy;
        listed = DescribeList(list_, now);
    }
    auto lock = host_.Lock();
    nlohmann::json state = editor_.State(listed.anySound);
    state["version"] = version;
    state["files"] = std::move(listed.files);
    state["batch"] = std::move(listed.batch);
    state["busy"] = busy;
    state["uploadLimitBytes"] = kLargestUploadBytes;
    state["canExport"] = !busy && listed.anySound && editor_.HasSettingsView();
    state["canImport"] = !busy && listed.anyMp3;
    state["canDownloadAll"] = !busy && listed.anyResult;
    return state;
}

std::optional<std::string> GuiSession::ViewHtml(const std::string& viewId) {
    auto lock = host_.Lock();
    return editor_.ViewHtml(viewId);
}

bool GuiSession::Act(const std::string& viewId, const apphost::UserAction& action, std::string& error) {
    bool taken = false;
    {
        auto lock = host_.Lock();
        if (!editor_.Shows(viewId)) {
            error = "that view is no longer open";
            return false;
        }
        taken = editor_.Act(viewId, action, error);
    }
    changes_.Changed();
    return taken;
}

bool GuiSession::OpenTagEditor(int64_t fileId, std::string& error) {
    TagFields fields;
    if (fileId != 0) {
        std::lock_guard<std::mutex> lock(list_.mutex);
        const auto found =
            std::find_if(list_.files.begin(), list_.files.end(), [&](const auto& f) { return f->id == fileId; });
        if (found == list_.files.end() || (*found)->isMp3) {
            error = "that file is not in the list";
            return false;
        }
        fields = (*found)->tag;
    }
    bool opened = false;
    {
        auto lock = host_.Lock();
        opened = editor_.OpenTagEditor(fileId, fields, error);
    }
    changes_.Changed();
    return opened;
}

bool GuiSession::CloseDialog(const std::string& viewId, std::string& error) {
    EditorFields edited;
    {
        auto lock = host_.Lock();
        if (!editor_.CloseDialog(viewId, edited, error)) return false;
    }
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        for (const auto& file : list_.files) {
            if (file->isMp3 || (edited.fileId != 0 && file->id != edited.fileId)) continue;
            for (const auto& [name, value] : edited.changed) TakeEditorField(name, value, file->tag, file->edits);
        }
    }
    changes_.Changed();
    return true;
}

int64_t GuiSession::ReserveUpload(const std::string& clientName, std::string& path) {
    int64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        id = list_.nextFileId++;
    }
    path = UploadPath(folder_, id, clientName);
    return id;
}

bool GuiSession::AddFile(int64_t id, const std::string& clientName, const std::string& path, std::string& error) {
    std::shared_ptr<ListedFile> file = ReadUpload(host_, id, clientName, path, editor_.Genres(), error);
    if (!file) return false;
    bool firstSound = false;
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        firstSound = !file->isMp3 &&
                     std::none_of(list_.files.begin(), list_.files.end(), [](const auto& f) { return !f->isMp3; });
    }
    {
        auto lock = host_.Lock();
        if (firstSound && !editor_.ShowSettingsFor(file->format, error)) {
            std::filesystem::remove(file->path);
            return false;
        }
        if (file->tag.Any()) editor_.TickAddTag();
    }
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        list_.files.push_back(std::move(file));
    }
    changes_.Changed();
    return true;
}

bool GuiSession::SetEncoding(const std::string& mode, double quality, int32_t averageKbps, std::string& error) {
    EncodingChoice choice;
    if (!ParseEncoding(mode, quality, averageKbps, choice, error)) return false;
    {
        auto lock = host_.Lock();
        editor_.SetEncoding(choice);
    }
    changes_.Changed();
    return true;
}

bool GuiSession::DismissError(int64_t fileId, std::string& error) {
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        const auto found =
            std::find_if(list_.files.begin(), list_.files.end(), [&](const auto& f) { return f->id == fileId; });
        if (found == list_.files.end() || (*found)->status != FileStatus::kFailed) {
            error = "that file has no error to dismiss";
            return false;
        }
        (*found)->status = FileStatus::kReady;
        (*found)->error.clear();
    }
    changes_.Changed();
    return true;
}

bool GuiSession::Clear(std::string& error) {
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        if (list_.busy) {
            error = "wait until the conversions are done";
            return false;
        }
        for (const auto& file : list_.files) {
            std::filesystem::remove(file->path);
            if (!file->product.path.empty()) std::filesystem::remove(file->product.path);
        }
        list_.files.clear();
        list_.batchFiles.clear();
    }
    {
        auto lock = host_.Lock();
        editor_.ForgetFiles();
    }
    error.clear();
    changes_.Changed();
    return true;
}

bool GuiSession::StartExport(std::string& error) { return batch_.Start(true, error); }
bool GuiSession::StartImport(std::string& error) { return batch_.Start(false, error); }

std::optional<PageDownload> GuiSession::FindDownload(int64_t fileId) {
    std::lock_guard<std::mutex> lock(list_.mutex);
    for (const auto& file : list_.files) {
        if (file->id != fileId || file->status != FileStatus::kDone) continue;
        const bool mp3 = PlainExtension(file->product.path) == ".mp3";
        return PageDownload{file->product.path, file->product.name, file->product.plainName,
                            mp3 ? "audio/mpeg" : "audio/wav"};
    }
    return std::nullopt;
}

std::optional<PageDownload> GuiSession::MakeArchive(std::string& error) {
    std::vector<ArchiveMember> members;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        if (list_.busy) {
            error = "wait until the conversions are done";
            return std::nullopt;
        }
        std::set<std::string> taken;
        for (const auto& file : list_.files) {
            if (file->status != FileStatus::kDone) continue;
            members.push_back({file->product.path, UniqueMemberName(file->product.name, taken)});
        }
        path = folder_.FilePath("all-" + std::to_string(list_.nextArchiveNumber++) + ".zip");
    }
    if (members.empty()) {
        error = "there is no result yet";
        return std::nullopt;
    }
    if (!WriteArchive(path, members, error)) return std::nullopt;
    return PageDownload{path, "mp3host.zip", "mp3host.zip", "application/zip"};
}

}  // namespace cli
