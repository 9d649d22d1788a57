/*
 * Takes an uploaded file from its path in the work folder to the entry the page's list shows. The
 * extension of the client's name picks the way: ".mp3" goes through the module's reader, anything
 * else through PcmReader. Either way must yield a format before the entry counts as readable; the
 * tag is read after that. A file that fails is removed and its reason handed back.
 */
#include "cli/gui/page_uploads.h"

#include <filesystem>

#include "cli/files/file_system.h"
#include "cli/files/input_file.h"
#include "cli/files/pcm_file.h"
#include "cli/gui/page_names.h"
#include "cli/session/mp3_source.h"
#include "cli/tags/file_tags.h"

namespace cli {

std::string UploadTooLarge(const std::string& clientName) {
    // The shift by 30 turns bytes into whole GiB: 4 << 30 reads as "4".
    return clientName + ": larger than the " + std::to_string(kLargestUploadBytes >> 30) +
           " GiB this page takes for one file";
}

std::string UploadPath(const WorkFolder& folder, int64_t id, const std::string& clientName) {
    // The id keeps two uploads of the same name apart, as in "in-7.mp3" and "in-8.mp3"; only an
    // extension comes from the client's name.
    return folder.FilePath("in-" + std::to_string(id) + PlainExtension(clientName));
}

std::shared_ptr<ListedFile> ReadUpload(HostSession& host, int64_t id, const std::string& clientName,
                                       const std::string& path, std::string& error) {
    auto file = std::make_shared<ListedFile>();
    file->id = id;
    file->name = clientName;
    file->path = path;
    file->isMp3 = PlainExtension(clientName) == ".mp3";
    bool readable = false;
    if (file->isMp3) {
        if (auto source = Mp3Source::Open(host, file->path, error)) {
            file->format = PcmFormat{source->ChannelCount(), source->SampleRate(), source->FrameCount()};
            readable = true;
        }
        // The format is already known here, so a failure to open the file again for its tag leaves
        // the tag unset and the entry listed; its reason must not reach `error`.
        std::string ignored;
        if (auto input = readable ? InputFile::Open(file->path, ignored) : nullptr)
            file->tag = PageTagFromMp3(ReadMp3Tags(input->Descriptor(), file->path));
    } else if (auto input = InputFile::Open(file->path, error)) {
        if (auto reader = PcmReader::Open(*input, error)) {
            file->format = reader->Format();
            // The source's own tag, as an export carries it.
            file->source = ReadSourceTags(input->Descriptor(), file->path);
            file->tag = PageTagFromSource(file->source);
            readable = true;
        }
    }
    if (!readable) {
        // The reason may hold the work folder's path, which the user never chose, so it is
        // reworded before the file goes.
        error = InUserNames(error, file->path, clientName);
        std::filesystem::remove(PathFromUtf8(file->path));
        return nullptr;
    }
    return file;
}

}  // namespace cli
