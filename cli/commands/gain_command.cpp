#include "cli/commands/gain_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/audio/replay_gain.h"
#include "cli/console/interruption.h"
#include "cli/console/json_lines.h"
#include "cli/console/progress_bar.h"
#include "cli/console/standard_streams.h"
#include "cli/console/text_convert.h"
#include "cli/convert/batch.h"
#include "cli/files/file_system.h"
#include "cli/files/gain_inputs.h"
#include "cli/files/input_file.h"
#include "cli/files/mpeg_stream_facts.h"
#include "cli/session/mp3_source.h"
#include "cli/tags/mp3_tag_edit.h"
#include "cli/tags/replay_gain_frames.h"

namespace cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr int32_t kBlockFrames = 4096;
constexpr double kFullScale = 1.0;  // the peak that clip prevention keeps to

// One file of the run, from its measure to its frames.
struct GainFile {
    // As the user spelled it, or as the folder walk built it; used for opening the file and in
    // messages.
    std::string path;
    // Index into the groups vector.
    size_t group = 0;

    enum class Outcome { kFailed, kNotMp3, kMeasured } outcome = Outcome::kFailed;
    std::string error;   // why it failed, or was skipped
    std::string damage;  // what is wrong with the stream, when something is
    std::unique_ptr<LoudnessMeter> meter;
    std::optional<double> loudness;
    std::optional<double> rangeLu;  // with --extended
    // Stays 0 for a file that was not measured, so it cannot raise the album's peak.
    double peak = 0;
    // Frames handed to the meter, which can differ from the count the source announces.
    int64_t frameCount = 0;

    std::optional<ReplayGain> track, album;
    std::optional<double> albumRangeLu;
    // The gate for writing: a file that lacks one of its values gets none of them.
    bool complete = false;  // every value it is to get was computed

    // FileJson uses these values as indexes into a table of texts, so their order matters there.
    enum class Written { kNothing, kWritten, kUnchanged, kFailed } written = Written::kNothing;
    std::string writeError;
};

// The files shown together, and in album modes the album they make.
struct Group {
    std::string name;
    std::vector<size_t> members;
    std::optional<double> loudness;
    std::optional<double> rangeLu;  // with --extended
    std::optional<ReplayGain> album;
    std::string problem;  // why the album has no values
};

// The run's files and groups; what is missing is told on standard error. False for a command line that
// cannot be followed.
bool CollectFiles(const GainRequest& request, std::vector<GainFile>& files, std::vector<Group>& groups,
                  bool& anyMissing) {
    GainInputs inputs;
    const bool usable = CollectGainInputs(request.inputs, request.albums == GainRequest::Albums::kAll, inputs);
    for (const std::string& problem : inputs.problems) PrintError(problem);
    if (!usable) return false;
    anyMissing = anyMissing || !inputs.problems.empty();
    for (GainInputs::Group& group : inputs.groups)
        groups.push_back({std::move(group.name), std::move(group.members), {}, {}, {}, {}});
    for (size_t i = 0; i < inputs.paths.size(); ++i) {
        GainFile& file = files.emplace_back();
        file.path = std::move(inputs.paths[i]);
        file.group = inputs.groupOf[i];
    }
    return true;
}

void Measure(HostSession& session, const GainRequest& request, const RunOptions& options, unsigned decoderThreads,
             GainFile& file, ProgressBar& progress) {
    std::unique_ptr<Mp3Source> source;
    Failure failure;
    if (std::shared_ptr<InputFile> input = InputFile::Open(file.path, failure)) {
        if (const auto facts = ScanMpegStream(input->Descriptor())) file.damage = facts->Damage();
        source = Mp3Source::Open(session, std::move(input), failure, true, decoderThreads);
    }
    FileProgress frames(progress, source ? source->FrameCount() : 0, source ? source->SampleRate() : 0);
    if (!source) {
        file.error = failure.message;
        // A file the reader could read but refused is no MP3; one it could not read has failed.
        if (failure.kind == FailureKind::kNotMp3) file.outcome = GainFile::Outcome::kNotMp3;
        return;
    }
    if (!file.damage.empty() && options.strict) {
        file.error = file.path + ": " + file.damage + "; not measured (--strict)";
        return;
    }
    const int32_t channelCount = source->ChannelCount();
    file.meter =
        LoudnessMeter::Create(channelCount, source->SampleRate(), request.peakKind, decoderThreads, request.extended);
    if (!file.meter) {
        file.error = file.path + ": libebur128 cannot measure " + std::to_string(channelCount) + " channels at " +
                     std::to_string(source->SampleRate()) + " Hz";
        return;
    }
    // As import reads: to the stream's end, which the block that reaches it shows by coming back short;
    // past the announced count (an estimate for files without a length record) a block of zeros ends it too.
    std::vector<float> block(size_t(kBlockFrames) * size_t(channelCount));
    while (!Interrupted()) {
        const int32_t got = std::min(source->Reader()->Read(block.data(), kBlockFrames), kBlockFrames);
        if (source->Stream().Failed()) {
            file.error = "cannot read " + file.path + ": " + source->Stream().FailureText();
            return;
        }
        if (got <= 0) break;
        const auto end = block.begin() + ptrdiff_t(got) * channelCount;
        if (file.frameCount >= source->FrameCount() &&
            std::all_of(block.begin(), end, [](float s) { return s == 0.0f; }))
            break;
        if (!file.meter->Add(block.data(), size_t(got))) {
            file.error = file.path + ": libebur128 failed to take the samples";
            return;
        }
        file.frameCount += got;
        frames.Reached(file.frameCount);
        if (got < kBlockFrames) break;
    }
    if (Interrupted()) return;
    file.meter->Finish();
    file.loudness = file.meter->IntegratedLoudness();
    file.rangeLu = file.meter->LoudnessRange();
    file.peak = file.meter->Peak();
    file.outcome = GainFile::Outcome::kMeasured;
}

// The gain for a loudness, lowered where it would clip and the request says so.
ReplayGain GainFor(const GainRequest& request, double loudnessLufs, double peak) {
    const ReplayGain gain = ReplayGain::ForLoudness(loudnessLufs, peak);
    return request.clipPrevention ? gain.LimitedTo(kFullScale) : gain;
}

// The group's album values from its members' meters, when every member was measured, then each member's
// values; the meters go then, so that a long run holds those of the albums being measured only.
void SettleGroup(const GainRequest& request, std::vector<GainFile>& files, Group& group) {
    const bool albums = request.albums != GainRequest::Albums::kNone;
    std::vector<const LoudnessMeter*> meters;
    double peak = 0;
    for (size_t index : group.members) {
        const GainFile& file = files[index];
        if (file.outcome == GainFile::Outcome::kNotMp3) continue;
        if (file.outcome != GainFile::Outcome::kMeasured && group.problem.empty())
            group.problem = "the album's values need every file of it, and " + file.path + " was not measured";
        if (file.meter) meters.push_back(file.meter.get());
        peak = std::max(peak, file.peak);
    }
    if (albums && group.problem.empty()) {
        group.loudness = LoudnessMeter::CombinedLoudness(meters);
        group.rangeLu = LoudnessMeter::CombinedLoudnessRange(meters);
        if (group.loudness) group.album = GainFor(request, *group.loudness, peak);
        else if (!meters.empty()) group.problem = "the album is silent: it has no loudness to measure";
    }
    for (size_t index : group.members) {
        GainFile& file = files[index];
        file.meter.reset();
        if (file.outcome != GainFile::Outcome::kMeasured) continue;
        if (file.loudness) file.track = GainFor(request, *file.loudness, file.peak);
        file.album = group.album;
        file.albumRangeLu = group.rangeLu;
        file.complete = file.track && (!albums || file.album);
    }
}

// As loudgain's extended mode writes them: "-18.00 LUFS", "5.31 dB".
std::string TwoDecimals(double value, const char* unit) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f %s", value, unit);
    return text;
}

ReplayGainTexts TextsOf(const GainRequest& request, const GainFile& file) {
    ReplayGainTexts texts;
    if (file.track) {
        texts.trackGain = file.track->GainText();
        texts.trackPeak = file.track->PeakText();
    }
    if (file.album) {
        texts.albumGain = file.album->GainText();
        texts.albumPeak = file.album->PeakText();
    }
    if (request.extended && file.track) {
        texts.referenceLoudness = TwoDecimals(ReplayGain::kReferenceLufs, "LUFS");
        if (file.rangeLu) texts.trackRange = TwoDecimals(*file.rangeLu, "dB");
        if (file.album && file.albumRangeLu) texts.albumRange = TwoDecimals(*file.albumRangeLu, "dB");
    }
    return texts;
}

// The file with its ReplayGain frames made `values`; written only when that changes it, where it is when the
// tag still fits its room, else into a new file that replaces it when complete. A file that cannot be
// written is left as it is.
GainFile::Written WriteFrames(const std::string& path, const ReplayGainTexts& values, int newTagVersion,
                              std::string& error) {
    // Looked at first without asking to write, so that a file holding its values already needs no rights.
    const int descriptor = OpenFile(path, O_RDONLY);
    const bool holds = descriptor >= 0 && HoldsReplayGainFrames(descriptor, path, values);
    if (descriptor >= 0) close(descriptor);
    if (holds) return GainFile::Written::kUnchanged;
    auto edit = Mp3TagEdit::Open(path, error);
    if (!edit) return GainFile::Written::kFailed;
    // A tag the file has keeps its version; one TagLib cannot write (2.2) is made anew as a new one is.
    const int version = edit->ID3v2Version() == 3 || edit->ID3v2Version() == 4 ? 0 : newTagVersion;
    if (!SetReplayGainFrames(*edit, values)) return GainFile::Written::kUnchanged;
    Mp3TagEdit::SaveOptions options;
    options.id3v2Version = version;
    if (!edit->Save(options, error)) return GainFile::Written::kFailed;
    return edit->Wrote() ? GainFile::Written::kWritten : GainFile::Written::kUnchanged;
}

std::string ClipNote(const std::optional<ReplayGain>& gain) {
    if (gain && gain->lowered) return "  lowered (would clip)";
    return gain && gain->Clips() ? "  clips" : "";
}

// A table per group: loudness, gain and peak of each file, then of the album.
void PrintGroup(FILE* to, const GainRequest& request, const std::vector<GainFile>& files, const Group& group) {
    // With --extended a column of loudness ranges after the loudness.
    auto range = [&](const std::optional<double>& lu) {
        if (!request.extended) return std::string();
        char text[32];
        if (lu) std::snprintf(text, sizeof text, "  %6.2f LU", *lu);
        else std::snprintf(text, sizeof text, "  %9s", "-");
        return std::string(text);
    };
    PrintText(to, "%s\n", group.name.c_str());
    PrintText(to, "  %11s%s  %9s  %8s  %s\n", "loudness", request.extended ? "      range" : "", "gain", "peak",
              "file");
    for (size_t index : group.members) {
        const GainFile& file = files[index];
        if (file.outcome != GainFile::Outcome::kMeasured) continue;
        const std::string name =
            request.albums == GainRequest::Albums::kAll ? file.path : Utf8FromPath(PathFromUtf8(file.path).filename());
        if (!file.track) {
            PrintText(to, "  %11s%s  %9s  %8.6f  %s  (silent: no loudness to measure)\n", "silent",
                      range(std::nullopt).c_str(), "-", file.peak, name.c_str());
            continue;
        }
        PrintText(to, "  %6.2f LUFS%s  %9s  %8s  %s%s\n", *file.loudness, range(file.rangeLu).c_str(),
                  file.track->GainText().c_str(), file.track->PeakText().c_str(), name.c_str(),
                  ClipNote(file.track).c_str());
    }
    if (group.album)
        PrintText(to, "  %6.2f LUFS%s  %9s  %8s  %s%s\n", *group.loudness, range(group.rangeLu).c_str(),
                  group.album->GainText().c_str(), group.album->PeakText().c_str(), "(album)",
                  ClipNote(group.album).c_str());
}

// Rounded as the frames hold the values.
double Rounded(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

Json FileJson(const GainRequest& request, const GainFile& file, const Group& group) {
    Json json;
    json["file"] = ValidUtf8(file.path);
    json["album"] = request.albums == GainRequest::Albums::kNone ? Json(nullptr) : Json(ValidUtf8(group.name));
    if (file.outcome == GainFile::Outcome::kMeasured) {
        json["loudness_lufs"] = file.loudness ? Json(std::round(*file.loudness * 100) / 100) : Json(nullptr);
        json["frames"] = file.frameCount;
    }
    const ReplayGainTexts texts = TextsOf(request, file);
    auto value = [&](const char* key, const std::optional<std::string>& text) {
        json[key] = text ? Json(Rounded(*text)) : Json(nullptr);
    };
    if (file.outcome == GainFile::Outcome::kMeasured) {
        value("track_gain_db", texts.trackGain);
        value("track_peak", texts.trackPeak);
        if (request.albums != GainRequest::Albums::kNone) {
            value("album_gain_db", texts.albumGain);
            value("album_peak", texts.albumPeak);
        }
        json["clips"] = (file.track && file.track->Clips()) || (file.album && file.album->Clips());
        if (request.clipPrevention)
            json["lowered"] = (file.track && file.track->lowered) || (file.album && file.album->lowered);
        if (request.extended) {
            auto lu = [](const std::optional<double>& range) {
                return range ? Json(std::round(*range * 100) / 100) : Json(nullptr);
            };
            json["track_range_lu"] = lu(file.rangeLu);
            if (request.albums != GainRequest::Albums::kNone) json["album_range_lu"] = lu(file.albumRangeLu);
        }
    }
    static const char* const kWritten[] = {"not written", "written", "unchanged", "not written"};
    json["result"] = request.dryRun && file.complete ? "dry run" : kWritten[int(file.written)];
    // As the other commands tell each file's end.
    const bool done = file.complete && file.written != GainFile::Written::kFailed;
    json["status"] = file.outcome == GainFile::Outcome::kNotMp3 ? "skipped" : done ? "done" : "failed";
    if (!file.damage.empty()) json["damage"] = file.damage;
    const std::string error = !file.writeError.empty() ? file.writeError : file.error;
    if (!error.empty()) json["error"] = ValidUtf8(error);
    return json;
}

int RunRemove(HostSession& session, const GainRequest& request, const RunOptions& options, std::vector<GainFile>& files,
              bool failed) {
    for (GainFile& file : files) {
        if (Interrupted()) return ReportInterruption();
        Failure failure;
        if (!Mp3Source::Open(session, file.path, failure)) {
            PrintError(failure.kind == FailureKind::kNotMp3 ? failure.message + "; skipped" : failure.message);
            failed = true;
            continue;
        }
        const int descriptor = OpenFile(file.path, O_RDONLY);
        const bool had = descriptor >= 0 && ReadReplayGainFrames(descriptor, file.path).Any();
        if (descriptor >= 0) close(descriptor);
        if (!request.dryRun && had) file.written = WriteFrames(file.path, {}, 0, file.writeError);
        if (file.written == GainFile::Written::kFailed) {
            PrintError(file.writeError);
            failed = true;
            continue;
        }
        const char* what = !had             ? "no ReplayGain frames"
                           : request.dryRun ? "ReplayGain frames would be removed"
                                            : "ReplayGain frames removed";
        if (request.asJson) PrintJsonLine(Json{{"file", ValidUtf8(file.path)}, {"result", what}, {"status", "done"}});
        if (!options.quiet) PrintText(request.asJson ? stderr : stdout, "%s: %s\n", file.path.c_str(), what);
    }
    return failed ? kExitFailure : kExitSuccess;
}

}  // namespace

int RunGain(HostSession& session, const GainRequest& request, const RunOptions& options) {
    std::vector<GainFile> files;
    std::vector<Group> groups;
    bool failed = false;
    if (!CollectFiles(request, files, groups, failed)) return kExitUsage;
    if (request.remove) return RunRemove(session, request, options, files, failed);

    ProgressBar progress(ProgressBar::TerminalWanted(options.quiet || request.asJson), "gain",
                         int64_t(files.size()) * FileProgress::kUnitsPerFile);
    // Files are measured in the order of their groups; the last of a group to finish settles it.
    std::vector<std::atomic<size_t>> unmeasured(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) unmeasured[g].store(groups[g].members.size());
    std::vector<size_t> order;
    for (const Group& group : groups) order.insert(order.end(), group.members.begin(), group.members.end());
    const CoreShare share = ShareCores(order.size(), options.threadCount, request.decoderThreadCount);
    RunInParallel(
        order.size(), share.fileThreadCount,
        [&](size_t position) {
            GainFile& file = files[order[position]];
            Measure(session, request, options,
                    ThreadsPerFileAt(share, request.decoderThreadCount, position, order.size()), file, progress);
            if (unmeasured[file.group].fetch_sub(1, std::memory_order_acq_rel) == 1)
                SettleGroup(request, files, groups[file.group]);
        },
        progress);
    if (Interrupted()) return ReportInterruption();

    for (GainFile& file : files) {
        if (!file.complete || request.dryRun || Interrupted()) continue;
        file.written = WriteFrames(file.path, TextsOf(request, file), request.newTagVersion, file.writeError);
    }

    // With --json the objects go to standard output and the tables, as other commands' summaries, to standard error.
    FILE* summaries = request.asJson ? stderr : stdout;
    int writtenCount = 0, unchangedCount = 0;
    for (const Group& group : groups) {
        if (!options.quiet && std::any_of(group.members.begin(), group.members.end(), [&](size_t index) {
                return files[index].outcome == GainFile::Outcome::kMeasured;
            }))
            PrintGroup(summaries, request, files, group);
        for (size_t index : group.members) {
            const GainFile& file = files[index];
            if (request.asJson) PrintJsonLine(FileJson(request, file, group));
            if (file.outcome == GainFile::Outcome::kNotMp3) {
                PrintError(file.error + "; skipped");
                failed = true;
                continue;
            }
            if (!file.error.empty()) {
                PrintError(file.error);
                failed = true;
                continue;
            }
            if (!file.damage.empty())
                PrintWarning(file.path + ": " + file.damage + "; measured what could be read (" +
                             std::to_string(file.frameCount) + " frames)");
            if (!file.track) {
                PrintError(file.path + ": silent, no loudness to measure; not written");
                failed = true;
            } else if (!file.complete) {
                PrintError(file.path + ": " + groups[file.group].problem + "; not written");
                failed = true;
            }
            if (file.written == GainFile::Written::kFailed) {
                PrintError(file.writeError);
                failed = true;
            }
            writtenCount += file.written == GainFile::Written::kWritten;
            unchangedCount += file.written == GainFile::Written::kUnchanged;
        }
    }
    if (Interrupted()) return ReportInterruption();
    if (!options.quiet) {
        if (request.dryRun) PrintText(summaries, "dry run: nothing written\n");
        else
            PrintText(summaries, "ReplayGain frames written to %d file%s, %d already had them\n", writtenCount,
                      writtenCount == 1 ? "" : "s", unchangedCount);
    }
    std::fflush(stdout);
    return failed ? kExitFailure : kExitSuccess;
}

}  // namespace cli
