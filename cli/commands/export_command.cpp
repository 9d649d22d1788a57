#include "cli/commands/export_command.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "cli/audio/channel_mixer.h"
#include "cli/console/batch_report.h"
#include "cli/console/progress_bar.h"
#include "cli/convert/batch.h"
#include "cli/convert/export_job.h"
#include "cli/files/input_file.h"
#include "cli/files/output_targets.h"
#include "cli/tags/file_tags.h"
#include "host/attribute_keys.h"

namespace cli {
namespace {

std::string Summary(const ExportJob& job) {
    char line[1024];
    std::snprintf(line, sizeof line, "%s -> %s: %d ch %d Hz, %lld frames in; %s, %lld frames, %lld bytes",
                  InputName(job.conversion.input).c_str(), TargetName(job.conversion.target).c_str(),
                  job.source.channelCount, job.source.sampleRate, (long long)job.framesIn, ExportedFormat(job).c_str(),
                  (long long)job.framesEncoded, (long long)job.byteCount);
    return line;
}

// What --json tells of a finished export: the source, and the MP3 as its frames state it.
nlohmann::ordered_json ResultJson(const ExportJob& job) {
    nlohmann::ordered_json result = ConversionJson(job.conversion);
    result["source"] = {
        {"channels", job.source.channelCount}, {"sample_rate", job.source.sampleRate}, {"frames", job.framesIn}};
    const auto& d = *job.description.get();
    nlohmann::ordered_json mp3;
    mp3["format"] = ExportedFormat(job);
    if (job.written) {
        mp3["channel_mode"] = job.written->channelMode;
        mp3["sample_rate"] = job.written->sampleRate;
        mp3["bit_rate_kbps"] = job.written->bitRateKbps;
        mp3["vbr"] = job.written->variableBitRate;
    }
    mp3["frames"] = job.framesEncoded;
    mp3["bytes"] = job.byteCount;
    mp3["id3v1"] = d.Integer(attribute_keys::kAddID3v1Tag).value_or(0) == 1;
    mp3["id3v2"] = job.id3v2Tag ? nlohmann::ordered_json("2." + std::to_string(job.id3v2Tag->version))
                                : nlohmann::ordered_json(nullptr);
    result["mp3"] = mp3;
    if (!job.damage.empty()) result["damage"] = job.damage;
    return result;
}

const ConversionKind kExportKind{
    ".mp3",
    {".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac", ".ogg", ".oga", ".opus", ".au",
     ".snd", ".caf",  ".w64", ".rf64", ".voc",  ".mat",  ".paf", ".sf",  ".sd2",  ".wv"},
    {".wav", ".wave", ".flac", ".aif", ".aiff", ".aifc", ".ogg", ".oga", ".opus", ".au", ".caf", ".w64"},
    "MP3"};

// Looks at the job's input and makes its settings; a job that cannot be made fails alone, in the report.
void PrepareJob(HostSession& session, const ExportRequest& request, const TagChanges& given, const RunOptions& options,
                const std::vector<std::string>& genres, bool severalFiles, ExportJob& job, BatchReport& report) {
    if (!OpenExportInput(job, options.spoolLimitBytes)) {
        report.Failed(job.error, ConversionJson(job.conversion));
        job.conversion.failed = true;
        return;
    }
    job.source = job.reader->Format();
    SourceTags fromSource = ReadSourceTags(job.input->Descriptor(), job.input->Name());
    ExportChoices choices = request.choices;
    choices.tag = FitForID3v1(fromSource.fields, genres);
    choices.tag.MergeFrom(ID3v1FieldsOf(given));
    if (given.texts.genre && !given.id3v1Genre) {
        // A genre given that is not in ID3v1's list leaves ID3v1 without one.
        choices.tag.genre.reset();
        choices.rememberedGenreCounts = false;
    }
    // The module writes a year of spaces and 0 where none is given; no year is zeros, as lame writes it.
    job.id3v1WithoutYear = !choices.tag.year || *choices.tag.year == 0;
    // As lame adds an ID3v2 tag where ID3v1 cannot hold a value, so that nothing is lost.
    if (request.addID3v2 || request.id3v2Version != 0 || fromSource.HoldMoreThanID3v1(genres) || given.NeedsID3v2())
        job.id3v2Tag = NewID3v2Tag{std::move(fromSource), given, request.id3v2Version != 0 ? request.id3v2Version : 4};
    if (!job.input->Spooled()) {
        job.reader.reset();
        job.input.reset();
    }
    job.channelCount = request.channelCount > 0 ? request.channelCount : job.source.channelCount;
    auto lock = session.Lock();
    std::string error;
    // The module refuses what MP3 cannot hold, --channels 3 as a source of three.
    PreparedSettings prepared =
        PrepareExportSettings(session, SourceAudio{job.channelCount, job.source.sampleRate}, choices, false, error);
    if (!prepared.description) {
        // One file's refusal names it; a single file's needs no name.
        report.Failed(severalFiles ? InputName(job.conversion.input) + ": " + error : error,
                      ConversionJson(job.conversion));
        job.conversion.failed = true;
        return;
    }
    job.description = prepared.description;
    if (!ChannelMixer::Create(job.source.channelCount, job.channelCount, error)) {
        report.Failed(InputName(job.conversion.input) + ": " + error, ConversionJson(job.conversion));
        job.conversion.failed = true;
    }
}

// Encodes the jobs, as many files at once as the cores are shared for, each told in the report as it ends;
// gives the run's exit status.
int EncodeJobs(HostSession& session, const ExportRequest& request, const RunOptions& options,
               std::vector<ExportJob>& jobs, BatchReport& report) {
    ProgressBar progress(ProgressBar::TerminalWanted(options.quiet), "export",
                         int64_t(jobs.size()) * FileProgress::kUnitsPerFile);
    report.SetProgressBar(&progress);
    const CoreShare share = ShareCores(jobs.size(), options.threadCount, request.encoderThreadCount);
    RunInParallel(
        jobs.size(), share.fileThreadCount,
        [&](size_t index) {
            ExportJob& job = jobs[index];
            const unsigned encoderThreads =
                EncoderThreadsForLength(ThreadsPerFileAt(share, request.encoderThreadCount, index, jobs.size()),
                                        job.source.frameCount, job.source.sampleRate);
            if (encoderThreads > 0) {
                const AttributeValue threads = MakeIntegerAttribute(encoderThreads);
                job.description->SetValue(attribute_keys::kEncoderThreads, &threads, 0);
            }
            EncodeFile(session, options, job, progress);
            if (!job.succeeded) {
                report.Failed(job.error, ConversionJson(job.conversion));
                return;
            }
            if (!job.damage.empty())
                report.Warned(InputName(job.conversion.input) + ": " + job.damage + "; exported what could be read");
            report.Succeeded(Summary(job), ResultJson(job));
        },
        progress, [&] { return report.Stopped(); });
    const int status = report.Finish();
    report.SetProgressBar(nullptr);
    return status;
}

}  // namespace

int RunExport(HostSession& session, const ExportRequest& request, const RunOptions& options) {
    std::vector<Conversion> conversions;
    Failure failure;
    if (!PlanConversions(request.inputs, request.output, kExportKind, conversions, failure)) {
        PrintError(failure.message);
        return failure.IsUsageError() ? kExitUsage : kExitFailure;
    }
    std::string error;
    TagChanges given;
    if (!ParseTagChanges(request.tag, given, error)) {
        PrintError(error);
        return kExitUsage;
    }

    std::vector<std::string> genres;
    {
        auto lock = session.Lock();
        if (!CheckChoicesAnySourceTakes(session, request.choices, error)) {
            PrintError(error);
            return kExitUsage;
        }
        genres = OfferedGenreNames(session);
    }

    if (options.json && request.output == InputFile::kStandardStream) {
        PrintError("--json prints on standard output, where the MP3 goes here: name an output file");
        return kExitUsage;
    }
    // A summary on standard output would mix with the MP3 data there.
    BatchReport report(request.output == InputFile::kStandardStream ? stderr : stdout, options, conversions.size());
    // Every input is looked at, and every choice checked, before anything is written; an input that
    // fails there fails alone.
    std::vector<ExportJob> jobs(conversions.size());
    for (size_t i = 0; i < jobs.size() && !report.Stopped(); ++i) {
        jobs[i].conversion = conversions[i];
        PrepareJob(session, request, given, options, genres, conversions.size() > 1, jobs[i], report);
    }
    PrepareTargets(jobs, options.overwrite, report);
    return EncodeJobs(session, request, options, jobs, report);
}

}  // namespace cli
