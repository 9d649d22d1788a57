/*
 * Turns each request of the page into a change of the file list or of the editor, and describes
 * both as one JSON state. The list is guarded by its own mutex and the editor by the host's lock;
 * the methods here take them one after the other, never one inside the other, and a new method
 * must do the same to rule out a deadlock. After a change they call Changed with neither lock
 * held, which wakes the callers of WaitForChange to fetch State again.
 */
#include "cli/gui/gui_session.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "cli/files/file_system.h"
#include "cli/gui/page_archive.h"
#include "cli/gui/page_names.h"
#include "cli/gui/page_recipe.h"
#include "cli/gui/page_uploads.h"

namespace cli {

GuiSession::GuiSession(HostSession& host, WorkFolder& folder, unsigned threadCount)
    : host_(host), folder_(folder), editor_(host), batch_(host, folder, editor_, list_, changes_, threadCount) {}

GuiSession::~GuiSession() { Stop(); }

uint64_t GuiSession::WaitForChange(uint64_t seen, std::chrono::milliseconds timeout) {
    return changes_.WaitForChange(seen, timeout);
}

void GuiSession::Stop() { changes_.Stop(); }

// Call with list_.mutex held, and use the pointer only while it is: the list owns the file, and
// RemoveFile or Clear may drop it afterwards.
ListedFile* GuiSession::FindFile(int64_t fileId) {
    for (const auto& file : list_.files)
        if (file->id == fileId) return file.get();
    return nullptr;
}

// An MP3 is refused with the same words as an unknown id, since only sound files have a tag and
// cover to edit here. The list's mutex must be held, as for FindFile.
ListedFile* GuiSession::FindSoundFile(int64_t fileId, std::string& error) {
    ListedFile* file = FindFile(fileId);
    if (file && !file->isMp3) return file;
    error = "that sound file is not in the list";
    return nullptr;
}

// Needs the host's lock, as it asks the editor. entries[i] must describe files[i]: the two are
// matched by position, not by id.
void GuiSession::DescribePlans(const std::vector<std::shared_ptr<ListedFile>>& files, const PageOptions& options,
                               nlohmann::json& entries, bool& anyStale, bool& anyMp3Stale) {
    ShownExportChoices shown;
    std::string ignored;
    const bool haveChoices = editor_.HasSettingsView() && editor_.ShownChoices(shown, ignored);
    const std::string importRecipe = ImportRecipe(options);
    for (size_t index = 0; index < files.size(); ++index) {
        const ListedFile& file = *files[index];
        nlohmann::json& entry = entries[index];
        std::string recipe = importRecipe;
        if (!file.isMp3 && haveChoices) {
            const PageBatch::FilePlan plan = PageBatch::PlanFile(editor_, shown, options, file, file.tag);
            entry["output"] = {{"rateHz", plan.rateHz},
                               {"words", OutputRateWords(plan.rateHz, file.format.sampleRate)}};
            recipe = plan.recipe;
        }
        // A result counts as current when its recipe equals the one the present choices would
        // give. A setting changed and then changed back therefore makes the old result current
        // again, without a new conversion.
        const bool upToDate = file.status == FileStatus::kDone && file.product.recipe == recipe;
        entry["upToDate"] = upToDate;
        if (!upToDate && file.isMp3) anyMp3Stale = true;
        if (!upToDate && !file.isMp3) anyStale = true;
    }
}

nlohmann::json GuiSession::State() {
    // Counted before reading: the state holds at least every change up to that count.
    const uint64_t version = changes_.Count();
    bool busy = false;
    ListState listed;
    PageOptions options;
    // Copies to plan with outside the list's lock (a cover is shared, not copied).
    std::vector<std::shared_ptr<ListedFile>> copies;
    const PageClock::time_point now = PageClock::now();
    {
        // The description and the copies are made under one lock, so they hold the same files in
        // the same order, as DescribePlans needs.
        std::lock_guard<std::mutex> lock(list_.mutex);
        busy = list_.busy;
        listed = DescribeList(list_, now);
        options = list_.options;
        // Only the fields that planning reads are copied. A field that DescribePlans or PlanFile
        // starts to use must be added here, or it will be seen with its default value.
        for (const auto& file : list_.files) {
            auto copy = std::make_shared<ListedFile>();
            copy->id = file->id;
            copy->isMp3 = file->isMp3;
            copy->format = file->format;
            copy->tag = file->tag;
            copy->status = file->status;
            copy->product = file->product;
            copies.push_back(std::move(copy));
        }
    }
    // Held to the end, so that the view, the plans, the block and the genres all come from the
    // same state of the editor.
    auto lock = host_.Lock();
    nlohmann::json state = editor_.State(listed.anySound);
    bool anyStale = false, anyMp3Stale = false;
    DescribePlans(copies, options, listed.files, anyStale, anyMp3Stale);
    const std::string block = editor_.ExportBlock();
    // Needs at least one sound file whose result is missing or out of date; when all are current
    // there is nothing to export.
    const bool canExport = !busy && listed.anySound && editor_.HasSettingsView() && block.empty() && anyStale;
    state["version"] = version;
    state["files"] = std::move(listed.files);
    state["batch"] = std::move(listed.batch);
    state["busy"] = busy;
    state["options"] = PageOptionsJson(options);
    state["uploadLimitBytes"] = kLargestUploadBytes;
    state["canExport"] = canExport;
    state["canImport"] = !busy && listed.anyMp3 && anyMp3Stale && block.empty();
    // Leaves staleness out, unlike the two flags above, so one file can be converted again even
    // when its result is current.
    state["canConvertOne"] = !busy && block.empty();
    state["canDownloadAll"] = !busy && listed.anyResult;
    state["genres"] = editor_.Genres();
    // Why the buttons are disabled, in words for the page.
    std::string exportWhy, importWhy;
    // The first reason that holds wins: running conversions, then the editor's block, and only
    // then what each button lacks. With one converted sound file and no MP3, exportWhy says that
    // every sound file is converted and importWhy asks for an MP3 file.
    if (busy) exportWhy = importWhy = "Wait until the conversions are done.";
    else if (!block.empty()) exportWhy = importWhy = block + ".";
    else {
        if (!listed.anySound) exportWhy = "Add a sound file to make an MP3 of it.";
        else if (!anyStale) exportWhy = "Every sound file is converted with these settings.";
        if (!listed.anyMp3) importWhy = "Add an MP3 file to decode it.";
        else if (!anyMp3Stale) importWhy = "Every MP3 file is imported with these choices.";
    }
    state["exportWhy"] = exportWhy;
    state["importWhy"] = importWhy;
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
    // Counted for a refused action too, so the page fetches the view again in either case; only a
    // view that is no longer open returns without a change.
    changes_.Changed();
    return taken;
}

bool GuiSession::OpenTagEditor(int64_t fileId, std::string& error) {
    // Id 0 stands for the whole list: when CloseDialog gets an edit with file id 0, it writes the
    // changed fields to every sound file.
    if (fileId != 0) {
        error = "a file's own tag is edited in the page's editor";
        return false;
    }
    bool opened = false;
    {
        auto lock = host_.Lock();
        opened = editor_.OpenTagEditor(0, TagFields{}, error);
    }
    changes_.Changed();
    return opened;
}

bool GuiSession::SaveTag(int64_t fileId, const nlohmann::json& fields, std::string& field, std::string& error) {
    bool anyField = false;
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        ListedFile* file = FindSoundFile(fileId, error);
        if (!file) return false;
        if (!TakePageTagJson(fields, file->tag, field, error)) return false;
        // Asks about the whole tag after the change, not just the fields sent: clearing the title
        // of a file that still has an artist ticks the box as well.
        anyField = !file->tag.Empty();
    }
    if (anyField) {
        // What the user gives is written: the page ticks the box that says so, where the user sees it.
        auto lock = host_.Lock();
        editor_.TickAddTag();
    }
    changes_.Changed();
    return true;
}

bool GuiSession::SetCover(int64_t fileId, std::string bytes, std::string& error) {
    PageTag taken;
    // The picture is taken into a tag of its own before the list is locked, so a refused one
    // leaves the file's present cover as it was and the list is not held up meanwhile.
    if (!TakeFrontCover(std::move(bytes), taken, error)) return false;
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        ListedFile* file = FindSoundFile(fileId, error);
        if (!file) return false;
        // Picture, facts and hash describe one cover and must be replaced together; the tag's
        // other fields stay as they are.
        file->tag.frontCover = std::move(taken.frontCover);
        file->tag.frontCoverFacts = std::move(taken.frontCoverFacts);
        file->tag.frontCoverHash = taken.frontCoverHash;
    }
    {
        auto lock = host_.Lock();
        editor_.TickAddTag();
    }
    changes_.Changed();
    return true;
}

bool GuiSession::RemoveCover(int64_t fileId, std::string& error) {
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        ListedFile* file = FindSoundFile(fileId, error);
        if (!file) return false;
        // Drops only the list's share of the picture: a caller that got it from Cover keeps it
        // until done. The choice to write a tag is left as it is.
        file->tag.frontCover.reset();
        file->tag.frontCoverFacts.reset();
        file->tag.frontCoverHash = 0;
    }
    changes_.Changed();
    return true;
}

// Returns a share of the picture, so it can be sent after the lock is gone, even if the cover is
// replaced meanwhile. Null means either no such file or no cover.
std::shared_ptr<const Picture> GuiSession::Cover(int64_t fileId) {
    std::lock_guard<std::mutex> lock(list_.mutex);
    const ListedFile* file = FindFile(fileId);
    if (!file) return nullptr;
    return file->tag.frontCover;
}

bool GuiSession::RemoveFile(int64_t fileId, std::string& error) {
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        const auto found =
            std::find_if(list_.files.begin(), list_.files.end(), [&](const auto& f) { return f->id == fileId; });
        if (found == list_.files.end()) {
            error = "that file is not in the list";
            return false;
        }
        const ListedFile& file = **found;
        // Only a file that waits or is being converted is kept, as its conversion still needs it;
        // the others can be removed while a batch runs.
        if (file.status == FileStatus::kWaiting || file.status == FileStatus::kRunning) {
            error = "wait until " + file.name + " is converted";
            return false;
        }
        std::error_code ignored;
        // A failed deletion is passed over, so the file leaves the list even when its bytes stay
        // in the folder. Both deletions come before the erase, because `file` refers into the
        // list.
        std::filesystem::remove(PathFromUtf8(file.path), ignored);
        if (!file.product.path.empty()) std::filesystem::remove(PathFromUtf8(file.product.path), ignored);
        list_.files.erase(found);
    }
    changes_.Changed();
    return true;
}

bool GuiSession::SetOptions(const nlohmann::json& options, std::string& error) {
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        // The options are part of what a running batch converts with, so they stay fixed until it
        // ends.
        if (list_.busy) {
            error = "wait until the conversions are done";
            return false;
        }
        if (!TakePageOptions(options, list_.options, error)) return false;
    }
    changes_.Changed();
    return true;
}

bool GuiSession::ChooseRate(int32_t sampleRateHz, std::string& error) {
    bool chosen = false;
    {
        auto lock = host_.Lock();
        chosen = editor_.ChooseRate(sampleRateHz, error);
    }
    changes_.Changed();
    return chosen;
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
            // With sound files 3 and 5 in the list, an edit for file 5 changes only that one, and
            // an edit with id 0 changes both. MP3 files are skipped either way. Only changed
            // fields are written, so each file keeps its own values in the rest.
            if (file->isMp3 || (edited.fileId != 0 && file->id != edited.fileId)) continue;
            for (const auto& [name, value] : edited.changed) TakeEditorField(name, value, file->tag);
        }
    }
    changes_.Changed();
    return true;
}

int64_t GuiSession::ReserveUpload(const std::string& clientName, std::string& path) {
    int64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        // The id is taken before the upload arrives, so uploads running at once each have their
        // own. One that fails leaves a gap, which does no harm. Nothing is in the list yet, so no
        // change is counted.
        id = list_.nextFileId++;
    }
    path = UploadPath(folder_, id, clientName);
    return id;
}

bool GuiSession::AddFile(int64_t id, const std::string& clientName, const std::string& path, std::string& error) {
    // Reading the upload can take a while and is done before either of the locks below is taken.
    std::shared_ptr<ListedFile> file = ReadUpload(host_, id, clientName, path, error);
    if (!file) return false;
    bool firstSound = false;
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        // The settings view is opened for the format of the first sound file. An MP3 already in
        // the list does not count, and after Clear the next sound file is the first again.
        firstSound = !file->isMp3 &&
                     std::none_of(list_.files.begin(), list_.files.end(), [](const auto& f) { return !f->isMp3; });
    }
    {
        auto lock = host_.Lock();
        if (firstSound && !editor_.ShowSettingsFor(file->format, error)) {
            std::filesystem::remove(PathFromUtf8(file->path));
            return false;
        }
        if (!file->isMp3 && !file->tag.Empty()) editor_.TickAddTag();
    }
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        // Added last, so a file for which the settings view could not be opened never shows up in
        // the list.
        list_.files.push_back(std::move(file));
    }
    changes_.Changed();
    return true;
}

bool GuiSession::SetEncoding(const std::string& mode, double quality, int32_t averageKbps, std::string& error) {
    EncodingChoice choice;
    const bool taken = ParseEncoding(mode, quality, averageKbps, choice, error);
    {
        // A refused value stays beside the control, and stops the conversions, until one is taken.
        auto lock = host_.Lock();
        if (taken) editor_.SetEncoding(choice);
        else editor_.RefuseEncoding(error);
    }
    changes_.Changed();
    // The refusal now lies with the editor, which shows it, so the request itself succeeds and
    // carries no error of its own.
    error.clear();
    return true;
}

bool GuiSession::DismissError(int64_t fileId, std::string& error) {
    {
        std::lock_guard<std::mutex> lock(list_.mutex);
        const auto found =
            std::find_if(list_.files.begin(), list_.files.end(), [&](const auto& f) { return f->id == fileId; });
        // Only a failed file goes back to ready; a waiting, running or finished one keeps its
        // status.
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
        // Unlike RemoveFile, this refuses during any batch, since it would take away the files
        // being converted too.
        if (list_.busy) {
            error = "wait until the conversions are done";
            return false;
        }
        for (const auto& file : list_.files) {
            std::filesystem::remove(PathFromUtf8(file->path));
            if (!file->product.path.empty()) std::filesystem::remove(PathFromUtf8(file->product.path));
        }
        // nextFileId is not set back, so an id the page still holds from before can never come to
        // mean a new file.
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

// Both directions go through one batch, told apart by the first argument: true exports sound
// files, false imports MP3 files.
bool GuiSession::StartExport(int64_t fileId, const nlohmann::json& shown, std::string& error) {
    return batch_.Start(true, fileId, shown, error);
}
bool GuiSession::StartImport(int64_t fileId, const nlohmann::json& shown, std::string& error) {
    return batch_.Start(false, fileId, shown, error);
}

std::optional<PageDownload> GuiSession::FindDownload(int64_t fileId) {
    std::lock_guard<std::mutex> lock(list_.mutex);
    for (const auto& file : list_.files) {
        // A file that is waiting, running or failed is treated like an unknown id, so a result is
        // offered only when it is finished.
        if (file->id != fileId || file->status != FileStatus::kDone) continue;
        const std::string extension = PlainExtension(file->product.path);
        // Chosen by the result's own extension, not the upload's: .flac gives audio/flac, and
        // whatever is not listed, .wav included, gives audio/wav.
        const char* type = extension == ".mp3"    ? "audio/mpeg"
                           : extension == ".flac" ? "audio/flac"
                           : extension == ".aiff" ? "audio/aiff"
                                                  : "audio/wav";
        return PageDownload{file->product.path, file->product.name, file->product.plainName, type};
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
        // Collects the names already used, so that two results both called song.mp3 do not end up
        // as one name in the archive.
        std::set<std::string> taken;
        for (const auto& file : list_.files) {
            if (file->status != FileStatus::kDone) continue;
            members.push_back({file->product.path, UniqueMemberName(file->product.name, taken)});
        }
        // Each archive gets a new number and so a new file: making another does not overwrite one
        // that is still being downloaded.
        path = folder_.FilePath("all-" + std::to_string(list_.nextArchiveNumber++) + ".zip");
    }
    if (members.empty()) {
        error = "there is no result yet";
        return std::nullopt;
    }
    // Written without the lock, from copied paths and names, so the page can go on using the list
    // while a large archive is made.
    if (!WriteArchive(path, members, error)) return std::nullopt;
    return PageDownload{path, "mp3host.zip", "mp3host.zip", "application/zip"};
}

}  // namespace cli
