#include "cli/convert/export_job.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "apphost/message_receiver.h"
#include "cli/audio/channel_mixer.h"
#include "cli/audio/sample_rate_converter.h"
#include "cli/console/interruption.h"
#include "cli/console/progress_bar.h"
#include "cli/console/text_convert.h"
#include "cli/files/descriptor_stream.h"
#include "cli/files/input_file.h"
#include "cli/files/mpeg_stream_facts.h"
#include "cli/files/output_file.h"
#include "cli/files/output_targets.h"
#include "cli/files/pcm_file.h"
#include "cli/files/write_fully.h"
#include "cli/session/encoding_mode.h"
#include "cli/tags/file_tags.h"
#include "plugin/audio_file_writer.h"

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

}  // namespace

bool OpenExportInput(ExportJob& job, std::optional<uint64_t> spoolLimitBytes) {
    if (!job.input) job.input = InputFile::Open(job.conversion.input, job.error, spoolLimitBytes);
    if (job.input && !job.reader) job.reader = PcmReader::Open(*job.input, job.error);
    return job.reader != nullptr;
}

void EncodeFile(HostSession& session, ExportJob& job, ProgressBar& progress) {
    if (!OpenExportInput(job)) return;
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

}  // namespace cli
