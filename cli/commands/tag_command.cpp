/*
 * Applies one set of tag changes to each listed MP3 file and reports what became of its tags. The
 * options are parsed and checked once, before the files are listed. Each file is then opened, its
 * ID3v1 and ID3v2 tags are edited separately in memory, and one save writes both. ID3v1 text
 * fields pass through the module's writer over a small memory stream, and the remaining ID3v1
 * changes are made on the block that comes back. A file that fails is counted and the loop goes on
 * to the next.
 */
#include "cli/commands/tag_command.h"

#include <cstdio>

#include "apphost/memory_stream.h"
#include "cli/console/interruption.h"
#include "cli/console/json_lines.h"
#include "cli/console/standard_streams.h"
#include "cli/convert/batch.h"
#include "cli/files/output_targets.h"
#include "cli/session/mp3_source.h"
#include "cli/tags/id3v1_block_edit.h"
#include "cli/tags/id3v2_tag_changes.h"
#include "cli/tags/mp3_tag_edit.h"
#include "plugin/audio_file_writer.h"

namespace cli {
namespace {

// A change that puts something into the ID3v1 tag, not only takes something out.
bool SetsAnID3v1Field(const TagChanges& changes) {
    const TagFields& t = changes.texts;
    // An empty text clears its field, so only a non-empty one counts as setting something. Year 0
    // and track 0 are treated the same way below.
    for (const auto* text : {&t.title, &t.artist, &t.album, &t.comment})
        if (*text && !(*text)->empty()) return true;
    return changes.id3v1Genre || (changes.year && *changes.year != 0) || (changes.track && changes.track->number != 0);
}

// The block the writer's tag update makes of the changed fields, over the file's old block: its field rules
// (UTF-8, cut at a whole character, the comment fitted to the track) are the module's.
bool ModuleID3v1Block(HostSession& session, const std::optional<ID3v1Block>& old, const TagChanges& changes,
                      ID3v1Block& made, std::string& error) {
    TagFields fields = changes.texts;
    fields.genre.reset();  // the genre byte is set from the list after
    if (changes.year && *changes.year != 0) fields.year = changes.year;
    // The old track is carried along when only the comment changes, because ID3v1.1 takes the last
    // two of the 30 comment bytes for the track. With an old track 5 and a new comment, the writer
    // is given both and can fit the comment to what remains.
    const int32_t track = changes.track ? changes.track->number : old ? ID3v1Track(*old) : 0;
    if (changes.track || changes.texts.comment) fields.track = track;
    // Reached with nothing to hand over when, for example, only the genre changes or the year is
    // cleared. The old block, or an empty one, then serves as the base for the caller's own edits.
    if (!fields.Any()) {
        made = old.value_or(EmptyID3v1Block());
        return true;
    }
    std::vector<uint8_t> bytes;
    // The stream holds just the old tag block, or nothing, in place of the whole MP3 file, so the
    // update touches no file on disk.
    if (old) bytes.assign(old->begin(), old->end());
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream(std::move(bytes)));
    auto attributes = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    // Starts as a failure, so that a missing writer ends in the error below.
    int32_t result = 1;
    {
        auto lock = session.Lock();
        SetMediaAttributes(fields, session.Context(), *attributes.get());
        auto writer = RefPtr<IAudioFileWriter>::Adopt(session.Handler()->CreateWriter());
        if (writer) result = writer->UpdateTag(stream.get(), attributes.get());
    }
    const std::vector<uint8_t>& written = stream->Bytes();
    // The stream must hold exactly one block afterwards. If a second 128-byte tag were appended to
    // the old one, the 256 bytes would be refused here and not copied past the end of the array.
    if (result != 0 || written.size() != made.size()) {
        error = "the module could not make the ID3v1 tag";
        return false;
    }
    std::copy(written.begin(), written.end(), made.begin());
    return true;
}

// One file's change; what was done (each tag written or removed), or false with the reason.
bool TagFile(HostSession& session, const std::string& path, const TagChanges& changes, const TagRequest& request,
             std::vector<std::string>& done, std::string& error) {
    auto edit = Mp3TagEdit::Open(path, error);
    if (!edit) return false;
    // The opened source is not kept. The call serves to refuse a file that does not open as an MP3
    // source before any of its tags are changed.
    if (!Mp3Source::Open(session, path, error)) return false;

    const bool removeV1 = request.remove == "v1" || request.remove == "all";
    const bool removeV2 = request.remove == "v2" || request.remove == "all";
    // Noted before any edit, since the report at the end compares these with the state after
    // saving.
    const bool hadV1 = edit->ID3v1().has_value(), hadV2 = edit->ID3v2() != nullptr;
    if (removeV1) {
        edit->RemoveID3v1();
    } else if (changes.AnyID3v1() && (hadV1 || SetsAnID3v1Field(changes))) {
        // Reached only if the file has an ID3v1 tag or the change puts something into one.
        // Clearing the title of a file without that tag therefore does not create an empty tag.
        ID3v1Block made{};
        if (!ModuleID3v1Block(session, edit->ID3v1(), changes, made, error)) {
            error = path + ": " + error;
            return false;
        }
        // The module writes what a host hands it; readers take ID3v1 as Latin-1.
        ID3v1Block block = WithLatin1Texts(ChangedID3v1Block(edit->ID3v1(), made, changes), changes.texts);
        // The genre was withheld from the writer, so it is set here, after the other fields are in
        // place.
        if (changes.texts.genre) SetID3v1Genre(block, changes.id3v1Genre);
        // Once the last field is cleared the tag is removed, not left behind as a blank block.
        if (ID3v1Empty(block)) edit->RemoveID3v1();
        else edit->SetID3v1(block);
    }
    if (removeV2) {
        edit->RemoveID3v2();
    } else if (hadV2 || request.addID3v2 || request.id3v2Version != 0 || changes.NeedsID3v2()) {
        ApplyTagChanges(edit->ChangeID3v2(), changes);
    }
    // Used only for the report; the save gets the requested number itself, 0 included. With 0
    // requested, an ID3v2.3 tag gives 3, while any other version or no tag gives 4.
    const int version = request.id3v2Version != 0 ? request.id3v2Version : edit->ID3v2Version() == 3 ? 3 : 4;
    if (!edit->Save({request.id3v2Version, request.preserveTimes}, error)) return false;

    std::vector<std::string> parts;
    // An ID3v2 tag left without frames counts as absent, so clearing its last frame is reported as
    // a removal.
    const bool hasV1 = edit->ID3v1().has_value(), hasV2 = edit->ID3v2() && !edit->ID3v2()->frameList().isEmpty();
    if (hasV1 && (!removeV1 && changes.AnyID3v1())) parts.push_back("ID3v1 tag written");
    if (hadV1 && !hasV1) parts.push_back("ID3v1 tag removed");
    if (hasV2) parts.push_back("ID3v2." + std::to_string(version) + " tag written");
    if (hadV2 && !hasV2) parts.push_back("ID3v2 tag removed");
    // Replaces the whole list, because the lines above go by what was asked for and not by whether
    // the file was written.
    if (!edit->Wrote()) parts = {"tags unchanged"};
    done = std::move(parts);
    return true;
}

}  // namespace

int RunTag(HostSession& session, const TagRequest& request, const RunOptions& options) {
    std::string error;
    TagChanges changes;
    if (!ParseTagChanges(request.options, changes, error)) {
        PrintError(error);
        return kExitUsage;
    }
    if (request.remove && (changes.Any() || request.addID3v2 || request.id3v2Version != 0)) {
        PrintError("--remove takes no other change: remove first, then tag");
        return kExitUsage;
    }
    if (!request.remove && !changes.Any() && request.id3v2Version == 0) {
        PrintError(
            "nothing to write: give --title, --artist, --album, --year, --track, --disc, --genre, --comment, "
            "--picture, --remove-pictures, --id3v2-version or --remove");
        return kExitUsage;
    }
    std::vector<std::string> files;
    Failure failure;
    // A failure to list the inputs ends the run before the first file is touched.
    if (!ListInputFiles(request.paths, {".mp3"}, files, failure)) {
        PrintError(failure.message);
        return kExitFailure;
    }
    size_t failed = 0;
    for (const std::string& path : files) {
        // Looked at between files, so a file already begun is carried through to its save or its
        // error.
        if (Interrupted()) return ReportInterruption();
        std::vector<std::string> done;
        if (!TagFile(session, path, changes, request, done, error)) {
            if (options.json) PrintJsonLine({{"file", path}, {"error", error}, {"status", "failed"}});
            PrintError(error);
            ++failed;
            continue;
        }
        if (options.json) PrintJsonLine({{"file", path}, {"changes", done}, {"status", "done"}});
        if (!options.quiet) {
            std::string line = path + ": ";
            for (size_t i = 0; i < done.size(); ++i) line += (i ? ", " : "") + done[i];
            // With --json standard output holds the objects only.
            PrintText(options.json ? stderr : stdout, "%s\n", line.c_str());
        }
    }
    if (Interrupted()) return ReportInterruption();
    // With a single file its own line says enough. The count of failures is printed even when
    // quiet, the count of tagged files is not.
    if (files.size() > 1 && failed > 0)
        PrintError(std::to_string(failed) + " of " + std::to_string(files.size()) + " files failed");
    else if (files.size() > 1 && !options.quiet)
        PrintText(options.json ? stderr : stdout, "%zu files tagged\n", files.size());
    return failed > 0 ? kExitFailure : kExitSuccess;
}

}  // namespace cli
