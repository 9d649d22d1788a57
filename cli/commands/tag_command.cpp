#include "cli/commands/tag_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/files/atomic_output.h"
#include "cli/files/descriptor_stream.h"
#include "cli/export_settings.h"
#include "cli/tags/file_tags.h"
#include "cli/mp3_source.h"
#include "cli/run_options.h"
#include "cli/files/write_fully.h"
#include "module/interfaces/audio_file_writer.h"

namespace cli {
namespace {

bool CopyFile(const std::string& from, int toDescriptor, std::string& error) {
    const int fromDescriptor = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fromDescriptor < 0) {
        error = from + ": " + std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    bool copied = true;
    while (copied) {
        const ssize_t got = read(fromDescriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            copied = got == 0;
            if (!copied) error = from + ": " + std::strerror(errno);
            break;
        }
        int failure = 0;
        if (WriteFully(toDescriptor, buffer, size_t(got), failure) < size_t(got)) {
            error = "cannot write beside " + from + ": " + std::strerror(failure);
            copied = false;
        }
    }
    close(fromDescriptor);
    return copied;
}

bool StartsWithID3v2Tag(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    char start[3] = {};
    const bool tagged = read(descriptor, start, sizeof start) == ssize_t(sizeof start) && std::memcmp(start, "ID3", 3) == 0;
    close(descriptor);
    return tagged;
}

// The file itself, open for its tag to be changed in place; closed however the update ends.
struct InPlaceFile {
    int descriptor = -1;
    ~InPlaceFile() {
        if (descriptor >= 0) close(descriptor);
    }
};

}  // namespace

int RunTag(HostSession& session, const std::string& path, const TagFields& changes, bool addID3v2) {
    std::string error;
    if (!changes.Any()) {
        PrintError("nothing to write: give --title, --artist, --album, --year, --track, --genre or --comment");
        return kExitUsage;
    }
    if (!CheckTagFields(changes, error)) {
        PrintError(error);
        return kExitUsage;
    }
    if (changes.genre) {
        std::vector<std::string> genres;
        {
            auto lock = session.Lock();
            genres = OfferedGenreNames(session);
        }
        bool known = false;
        for (const std::string& name : genres) known = known || strcasecmp(name.c_str(), changes.genre->c_str()) == 0;
        if (!known && !changes.genre->empty()) {
            PrintError("genre \"" + *changes.genre + "\" is not an ID3v1 genre (see mp3host settings --edit-tag)");
            return kExitUsage;
        }
    }
    // The tag the file has; fields it lacks are empty, not the last remembered ones.
    TagFields fields;
    fields.title = fields.artist = fields.album = fields.comment = fields.genre = std::string();
    fields.track = 0;
    fields.year = 0;
    {
        auto source = Mp3Source::Open(session, path, error);
        if (!source) {
            PrintError(error);
            return kExitFailure;
        }
        fields.MergeFrom(TagFieldsFromMediaAttributes(source->Attributes()));
    }
    fields.MergeFrom(changes);

    auto attributes = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    SetMediaAttributes(fields, session.Context(), *attributes.get());

    // A file with several names is changed where it is, so that every name sees the new tag; otherwise the
    // update goes into a copy that replaces the file (the file a symbolic link points at) when complete.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        PrintError(path + ": " + std::strerror(errno));
        return kExitFailure;
    }
    std::unique_ptr<AtomicOutput> output;
    InPlaceFile inPlace;
    int descriptor = -1;
    if (status.st_nlink > 1) {
        // The 128 bytes at the end can be changed where they are; an ID3v2 tag is rewritten with the whole
        // file, which a failure part-way would leave damaged under every name.
        if (addID3v2 || StartsWithID3v2Tag(path)) {
            PrintError(path + " has " + std::to_string(status.st_nlink) +
                       " hard links: its ID3v2 tag cannot be rewritten in place without risking the file; tag a "
                       "copy, or remove the other links first");
            return kExitFailure;
        }
        descriptor = inPlace.descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (descriptor < 0) {
            PrintError("cannot write the tag of " + path + ": " + std::strerror(errno));
            return kExitFailure;
        }
    } else {
        output = AtomicOutput::Create(path, error);
        if (!output || !CopyFile(path, output->Descriptor(), error)) {
            PrintError(error);
            return kExitFailure;
        }
        descriptor = output->Descriptor();
    }
    auto stream = RefPtr<DescriptorStream>::Adopt(new DescriptorStream(descriptor));
    int32_t result = 1;
    if (stream->Seek(0, IHostStream::kFromStart, nullptr) == kResultOk) {
        auto lock = session.Lock();
        auto writer = RefPtr<IAudioFileWriter>::Adopt(session.Handler()->CreateWriter());
        if (writer) result = writer->UpdateTag(stream.get(), attributes.get());
    }
    if (result != 0 || stream->Failed()) {
        const std::string reason = stream->Failed() ? ": " + stream->FailureText() : std::string();
        PrintError("cannot write the tag of " + path + reason);
        return kExitFailure;
    }
    // The ID3v2 tag after the ID3v1 one, in the same file: a failure leaves a copy uncommitted.
    bool id3v2Written = false;
    if (!WriteID3v2Fields(descriptor, path, changes, addID3v2 ? &fields : nullptr, id3v2Written, error)) {
        PrintError(error);
        return kExitFailure;
    }
    if (inPlace.descriptor >= 0 && fsync(inPlace.descriptor) != 0) {
        PrintError("cannot write the tag of " + path + ": " + std::strerror(errno));
        return kExitFailure;
    }
    if (output && !output->Commit(true, error)) {
        PrintError(error);
        return kExitFailure;
    }
    std::printf("%s: %s written\n", path.c_str(), id3v2Written ? "ID3v1 and ID3v2 tags" : "ID3v1 tag");
    return kExitSuccess;
}

}  // namespace cli
