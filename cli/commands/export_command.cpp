#include "cli/commands/export_command.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "apphost/message_receiver.h"
#include "cli/audio/channel_mixer.h"
#include "cli/commands/batch.h"
#include "cli/console/batch_report.h"
#include "cli/files/descriptor_stream.h"
#include "cli/tags/file_tags.h"
#include "cli/files/input_file.h"
#include "cli/console/interruption.h"
#include "cli/files/mpeg_stream_facts.h"
#include "cli/files/output_file.h"
#include "cli/files/output_targets.h"
#include "cli/files/pcm_file.h"
#include "cli/files/write_fully.h"
#include "cli/console/progress_bar.h"
#include "cli/audio/channel_mixer.h"
#include "cli/audio/sample_rate_converter.h"
#include "cli/text_convert.h"
#include "module/interfaces/audio_file_writer.h"

namespace cli {
namespace {

constexpr int64_t kBlockFrames = 4096;

// Zeros over the year of the ID3v1 block the file ends with, when it ends with one.
bool ClearID3v1Year(int descriptor, const std::string& name, std::string& error) {
    const off_t end = lseek(descriptor, 0, SEEK_END);
    char marker[3] = {};
    if (end < 128 || lseek(descriptor, end - 128, SEEK_SET) != end - 128 || read(descriptor, marker, 3) != 3 ||
        std::memcmp(marker, "TAG", 3) != 0)
        return true;
    const char zeros[4] = {};
    int failure = 0;
    if (lseek(descriptor, end - 128 + 93, SEEK_SET) != end - 128 + 93 ||
        WriteFully(descriptor, zeros, sizeof zeros, failure) != sizeof zeros) {
        error = "cannot write " + name + ": " + std::strerror(failure != 0 ? failure : errno);
        return false;
    }
    return true;
}

// The module's own words for a refused export, when it has some.
std::string PendingModuleMessage(HostSession& session) {
    auto extras = RefPtr<IHandlerExtras>::Query(session.Handler(), kIHandlerExtrasId);
    if (!extras) return {};
    auto receiver = RefPtr<apphost::MessageReceiver>::Adopt(new apphost::MessageReceiver());
    if (extras->ReportPendingError(receiver.get()) != kResultOk || receiver->Messages().empty()) return {};
    return Utf8FromUtf16(receiver->Messages().front());
}

// The stream's failure in the system's words when it has one, else `otherwise`.
std::string OutputError(const std::string& targetName, const DescriptorStream& stream, const std::string& otherwise) {
    return stream.Failed() ? "cannot write " + targetName + ": " + stream.FailureText() : otherwise;
}

// An opened writer whose session is closed and which is released under the host lock, however the job ends;
// once the program is interrupted it is released without closing, which would first encode the rest.
class WriterSession {
public:
    WriterSession(HostSession& session, RefPtr<IAudioFileWriter> openedWriter)
        : session_(session), writer_(std::move(openedWriter)) {}
    ~WriterSession() {
        if (!Interrupted()) Close();
        auto lock = session_.Lock();
        writer_.Reset();
    }
    IAudioFileWriter* operator->() const { return writer_.get(); }
    // False when the writer could not complete the file.
    bool Close() {
        auto lock = session_.Lock();
        const bool completed = !writer_ || writer_->Close() == kResultOk;
        writer_.Reset();
        return completed;
    }

private:
    HostSession& session_;
    RefPtr<IAudioFileWriter> writer_;
};

// A file looked at before the run is opened again, so that a run needs no more descriptors than threads.
bool OpenInput(ExportJob& job, std::optional<uint64_t> spoolLimitBytes = std::nullopt) {
    if (!job.input) job.input = InputFile::Open(job.conversion.input, job.error, spoolLimitBytes);
    if (job.input && !job.reader) job.reader = PcmReader::Open(*job.input, job.error);
    return job.reader != nullptr;
}

}  // namespace

void EncodeFile(HostSession& session, ExportJob& job, ProgressBar& progress) {
    if (!OpenInput(job)) return;
    const std::string inputName = job.input->Name();
    const std::string targetName = TargetName(job.conversion.target);
    FileProgress fileProgress(progress, job.source.frameCount, job.source.sampleRate);
    auto output = OutputFile::Create(job.conversion, job.error);
    if (!output) return;
    auto stream = RefPtr<DescriptorStream>::Adopt(new DescriptorStream(output->Descriptor()));

    const int32_t channelCount = int32_t(job.description->Integer("AudioChannels").value_or(0));
    const int32_t encodedRate = int32_t(job.description->Float("AudioSampleRate").value_or(0.0));
    std::unique_ptr<WriterSession> writer;
    {
        auto lock = session.Lock();
        auto made = RefPtr<IAudioFileWriter>::Adopt(session.Handler()->CreateWriter());
        if (!made) {
            job.error = "the module made no writer";
            return;
        }
        if (made->Open(stream.get(), job.description.get()) != 0) {
            const std::string message = PendingModuleMessage(session);
            // The settings the writer was given, not the source's: they are what the encoder refused.
            const int32_t kbps = int32_t(job.description->Float("AudioBitRate").value_or(0.0) / 1000.0);
            job.error = inputName + ": " +
                        (message.empty() ? "the encoder refused " + std::to_string(kbps) + " kbit/s for " +
                                               std::to_string(channelCount) + " channels at " +
                                               std::to_string(encodedRate) + " Hz"
                                         : message);
            return;
        }
        writer = std::make_unique<WriterSession>(session, std::move(made));
    }
    if (channelCount != (job.channelCount > 0 ? job.channelCount : job.source.channelCount)) {
        job.error = inputName + ": the export description has " + std::to_string(channelCount) + " channels";
        return;
    }
    const auto mixer = ChannelMixer::Create(job.source.channelCount, channelCount, job.error);
    if (!mixer) return;

    std::unique_ptr<SampleRateConverter> converter;
    if (encodedRate != job.source.sampleRate) {
        converter = SampleRateConverter::Create(channelCount, job.source.sampleRate, encodedRate, job.error);
        if (!converter) return;
    }

    std::vector<float> block(size_t(kBlockFrames) * size_t(job.source.channelCount));
    std::vector<float> mixed, converted;
    auto push = [&](const float* frames, int64_t frameCount) {
        if (frameCount == 0) return true;
        if ((*writer)->Write(frames, int32_t(frameCount)) == int32_t(frameCount)) {
            job.framesEncoded += frameCount;
            return true;
        }
        job.error = OutputError(targetName, *stream.get(), inputName + ": the encoder failed");
        return false;
    };
    while (!Interrupted()) {
        const int64_t got = job.reader->Read(block.data(), kBlockFrames);
        if (got < 0) {
            job.error = inputName + ": " + job.reader->ErrorText();
            return;
        }
        job.framesIn += got;
        const bool last = got < kBlockFrames;
        const float* frames = mixer->Mix(block.data(), got, mixed);
        if (converter) {
            converted.clear();
            if (!converter->Convert(frames, got, last, converted, job.error)) return;
            if (!push(converted.data(), int64_t(converted.size()) / channelCount)) return;
        } else if (!push(frames, got)) {
            return;
        }
        fileProgress.Reached(job.framesIn);
        if (last) break;
    }
    if (Interrupted()) return;
    // A write of no frames drains the encoder, as Close would first do, but outside the host lock, so that
    // other files' writers are not held up while it encodes the rest.
    if ((*writer)->Write(block.data(), 0) != 0) {
        job.error = OutputError(targetName, *stream.get(), inputName + ": the encoder failed");
        return;
    }
    if (Interrupted()) return;
    // Completes the length record, appends the tag.
    const bool completed = writer->Close();
    int64_t end = 0;
    if (!completed || stream->Seek(0, IHostStream::kFromEnd, &end) != kResultOk) {
        job.error = OutputError(targetName, *stream.get(), inputName + ": the encoder could not complete " + targetName);
        return;
    }
    if (job.id3v1WithoutYear && !ClearID3v1Year(output->Descriptor(), targetName, job.error)) return;
    if (job.id3v2Tag) {
        if (!PrependID3v2Tag(output->Descriptor(), targetName, *job.id3v2Tag, job.error)) return;
        if (stream->Seek(0, IHostStream::kFromEnd, &end) != kResultOk) {
            job.error = OutputError(targetName, *stream.get(), "cannot measure " + targetName);
            return;
        }
    }
    job.byteCount = end;
    job.written = ScanMpegStream(output->Descriptor());
    job.succeeded = output->Commit(job.error);
    job.reader.reset();
    job.input.reset();
}

std::string ExportedFormat(const ExportJob& job) {
    const auto& d = *job.description.get();
    const int32_t encodedRate =
        job.written ? job.written->sampleRate : int32_t(d.Float("AudioSampleRate").value_or(0.0));
    const int32_t kbps = job.written ? job.written->bitRateKbps
                                     : int32_t(std::lround(d.Float("AudioBitRate").value_or(0.0) / 1000.0));
    const bool id3v1 = d.Integer("Add ID3v1 Tag").value_or(0) == 1;
    return "MP3 " + ExportedModeText(d, kbps) + " " + std::to_string(encodedRate) + " Hz" +
           (d.Integer("Harwendale MP3 HighQuality Mode").value_or(0) == 1 ? " high quality" : "") +
           (id3v1 ? " with ID3v1 tag" : "") + (!job.id3v2Tag ? ""
                             : (id3v1 ? " and ID3v2." : " with ID3v2.") + std::to_string(job.id3v2Tag->version) + " tag");
}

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
    result["source"] = {{"channels", job.source.channelCount},
                        {"sample_rate", job.source.sampleRate},
                        {"frames", job.framesIn}};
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
    mp3["id3v1"] = d.Integer("Add ID3v1 Tag").value_or(0) == 1;
    mp3["id3v2"] = job.id3v2Tag ? nlohmann::ordered_json("2." + std::to_string(job.id3v2Tag->version))
                                : nlohmann::ordered_json(nullptr);
    result["mp3"] = mp3;
    return result;
}

const ConversionKind kExportKind{
    ".mp3",
    {".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac", ".ogg", ".oga", ".opus", ".au", ".snd", ".caf", ".w64",
     ".rf64", ".voc", ".mat", ".paf", ".sf", ".sd2", ".wv"},
    {".wav", ".wave", ".flac", ".aif", ".aiff", ".aifc", ".ogg", ".oga", ".opus", ".au", ".caf", ".w64"},
    "MP3"};

}  // namespace

// What an ID3v1 tag can hold of a source's fields: a genre of its list, a track up to 255, a year up to
// 9999. The others go only into an ID3v2 tag (the same given on the command line are refused).
TagFields FitForID3v1(TagFields fields, const std::vector<std::string>& genres) {
    if (fields.genre && std::none_of(genres.begin(), genres.end(), [&](const std::string& name) {
            return strcasecmp(name.c_str(), fields.genre->c_str()) == 0;
        }))
        fields.genre.reset();
    if (fields.track && (*fields.track < 0 || *fields.track > 255)) fields.track.reset();
    if (fields.year && (*fields.year < 0 || *fields.year > 9999)) fields.year.reset();
    return fields;
}

int RunExport(HostSession& session, const ExportRequest& request, const RunOptions& options) {
    std::string error;
    std::vector<Conversion> conversions;
    if (!PlanConversions(request.inputs, request.output, kExportKind, conversions, error)) {
        PrintError(error);
        return kExitFailure;
    }
    if (!CheckTagFields(request.choices.tag, error)) {
        PrintError(error);
        return kExitUsage;
    }

    std::vector<std::string> genres;
    {
        auto lock = session.Lock();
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
        ExportJob& job = jobs[i];
        job.conversion = conversions[i];
        if (!OpenInput(job, options.spoolLimitBytes)) {
            report.Failed(job.error, ConversionJson(job.conversion));
            job.conversion.failed = true;
            continue;
        }
        job.source = job.reader->Format();
        SourceTags fromSource = ReadSourceTags(job.input->Descriptor(), job.input->Name());
        ExportChoices choices = request.choices;
        choices.tag = FitForID3v1(fromSource.fields, genres);
        choices.tag.MergeFrom(request.choices.tag);
        // The module writes a year of spaces and 0 where none is given; no year is zeros, as lame writes it.
        job.id3v1WithoutYear = !choices.tag.year || *choices.tag.year == 0;
        if (request.addID3v2 || request.id3v2Version != 0 || fromSource.HoldMoreThanID3v1(genres))
            job.id3v2Tag = NewID3v2Tag{std::move(fromSource), request.choices.tag,
                                       request.id3v2Version != 0 ? request.id3v2Version : 4};
        if (!job.input->Spooled()) {
            job.reader.reset();
            job.input.reset();
        }
        job.channelCount = request.channelCount > 0 ? request.channelCount : job.source.channelCount;
        auto lock = session.Lock();
        // The module refuses what MP3 cannot hold, --channels 3 as a source of three.
        PreparedSettings prepared = PrepareExportSettings(
            session, SourceAudio{job.channelCount, job.source.sampleRate}, choices, false, error);
        if (!prepared.description) {
            // One file's refusal names it; a single file's needs no name.
            report.Failed(conversions.size() > 1 ? InputName(job.conversion.input) + ": " + error : error,
                          ConversionJson(job.conversion));
            job.conversion.failed = true;
            continue;
        }
        job.description = prepared.description;
        if (!ChannelMixer::Create(job.source.channelCount, job.channelCount, error)) {
            report.Failed(InputName(job.conversion.input) + ": " + error, ConversionJson(job.conversion));
            job.conversion.failed = true;
            continue;
        }
    }
    PrepareTargets(jobs, options.overwrite, report);

    ProgressBar progress(ProgressBar::TerminalWanted(options.quiet), "export",
                         int64_t(jobs.size()) * FileProgress::kUnitsPerFile);
    report.SetProgressBar(&progress);
    const CoreShare share = ShareCores(jobs.size(), options.threadCount, request.encoderThreadCount);
    RunInParallel(
        jobs.size(), share.fileThreadCount,
        [&](size_t index) {
            ExportJob& job = jobs[index];
            const unsigned encoderThreads =
                EncoderThreadsForLength(EncoderThreadsAt(share, request.encoderThreadCount, index, jobs.size()),
                                        job.source.frameCount, job.source.sampleRate);
            // Without the key the writer starts no thread.
            if (encoderThreads > 1) {
                const AttributeValue threads = MakeIntegerAttribute(encoderThreads);
                job.description->SetValue("Harwendale MP3 Encoder Threads", &threads, 0);
            }
            EncodeFile(session, job, progress);
            if (job.succeeded) report.Succeeded(Summary(job), ResultJson(job));
            else report.Failed(job.error, ConversionJson(job.conversion));
        },
        progress, [&] { return report.Stopped(); });
    return report.Finish();
}

}  // namespace cli
