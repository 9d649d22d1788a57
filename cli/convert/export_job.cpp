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
#include "cli/tags/id3v1_block_edit.h"
#include "host/attribute_keys.h"
#include "plugin/audio_file_writer.h"

namespace cli {
namespace {

constexpr int64_t kBlockFrames = 4096;  // frames read from the source and handed to the writer at a time

// The ID3v1 block the file ends with, when it ends with one, with its texts in Latin-1 (the module writes a
// text as the host hands it, UTF-8 here, and readers take ID3v1 as Latin-1), and zeros for its year where
// none was given.
bool FixID3v1Block(int descriptor, const std::string& name, const TagFields& texts, bool withoutYear,
                   std::string& error) {
    const off_t end = lseek(descriptor, 0, SEEK_END);
    ID3v1Block block{};
    const off_t blockAt = end - off_t(block.size());
    if (end < off_t(block.size()) || lseek(descriptor, blockAt, SEEK_SET) != blockAt ||
        read(descriptor, block.data(), block.size()) != ssize_t(block.size()) ||
        std::memcmp(block.data(), "TAG", 3) != 0)
        return true;
    ID3v1Block fixed = WithLatin1Texts(block, texts);
    if (withoutYear) ClearID3v1Year(fixed);
    if (fixed == block) return true;
    int failure = 0;
    if (lseek(descriptor, blockAt, SEEK_SET) != blockAt ||
        WriteFully(descriptor, fixed.data(), fixed.size(), failure) != fixed.size()) {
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

std::string EncoderRefusal(int32_t bitRateKbps, int32_t channelCount, int32_t sampleRateHz) {
    return "the encoder refused " + std::to_string(bitRateKbps) + " kbit/s for " + std::to_string(channelCount) +
           " channels at " + std::to_string(sampleRateHz) + " Hz";
}

namespace {

// One job's encoding, step by step; what it holds goes in the reverse order it was made (the writer before
// the stream it writes to, the output last but the progress), however the job ends.
class FileEncoding {
public:
    FileEncoding(HostSession& session, ExportJob& job, ProgressBar& progress)
        : session_(session),
          job_(job),
          inputName_(job.input->Name()),
          targetName_(TargetName(job.conversion.target)),
          fileProgress_(progress, job.source.frameCount, job.source.sampleRate) {}

    // The target, its stream, and the module's writer opened on it with the job's description.
    bool OpenWriter() {
        Failure failure;
        output_ = OutputFile::Create(job_.conversion, failure);
        if (!output_) {
            job_.error = failure.message;
            return false;
        }
        stream_ = RefPtr<DescriptorStream>::Adopt(new DescriptorStream(output_->Descriptor()));
        channelCount_ = int32_t(job_.description->Integer(attribute_keys::kAudioChannels).value_or(0));
        encodedRate_ = int32_t(job_.description->Float(attribute_keys::kAudioSampleRate).value_or(0.0));
        auto lock = session_.Lock();
        auto made = RefPtr<IAudioFileWriter>::Adopt(session_.Handler()->CreateWriter());
        if (!made) {
            job_.error = "the module made no writer";
            return false;
        }
        if (made->Open(stream_.get(), job_.description.get()) != 0) {
            const std::string message = PendingModuleMessage(session_);
            // The settings the writer was given, not the source's: they are what the encoder refused.
            const int32_t kbps = int32_t(job_.description->Float(attribute_keys::kAudioBitRate).value_or(0.0) / 1000.0);
            job_.error =
                inputName_ + ": " + (message.empty() ? EncoderRefusal(kbps, channelCount_, encodedRate_) : message);
            return false;
        }
        writer_ = std::make_unique<WriterSession>(session_, std::move(made));
        return true;
    }

    // The source's channels mixed to the description's, and its rate converted where the description has another.
    bool PrepareConversion() {
        if (channelCount_ != (job_.channelCount > 0 ? job_.channelCount : job_.source.channelCount)) {
            job_.error = inputName_ + ": the export description has " + std::to_string(channelCount_) + " channels";
            return false;
        }
        mixer_ = ChannelMixer::Create(job_.source.channelCount, channelCount_, job_.error);
        if (!mixer_) return false;
        if (encodedRate_ != job_.source.sampleRate) {
            converter_ = SampleRateConverter::Create(channelCount_, job_.source.sampleRate, encodedRate_, job_.error);
            if (!converter_) return false;
        }
        return true;
    }

    // Reads the source to its end into the writer, block by block; false on a failure or an interruption.
    bool EncodeSource() {
        block_.resize(size_t(kBlockFrames) * size_t(job_.source.channelCount));
        std::vector<float> mixed, converted;
        while (!Interrupted()) {
            const int64_t got = job_.reader->Read(block_.data(), kBlockFrames);
            if (got < 0) {
                job_.error = inputName_ + ": " + job_.reader->ErrorText();
                return false;
            }
            job_.framesIn += got;
            const bool last = got < kBlockFrames;
            const float* frames = mixer_->Mix(block_.data(), got, mixed);
            if (converter_) {
                converted.clear();
                if (!converter_->Convert(frames, got, last, converted, job_.error)) return false;
                if (!Push(converted.data(), int64_t(converted.size()) / channelCount_)) return false;
            } else if (!Push(frames, got)) {
                return false;
            }
            fileProgress_.Reached(job_.framesIn);
            if (last) break;
        }
        return !Interrupted();
    }

    // Drains and closes the writer, puts the tags in place and the target where it is to be; the input is
    // closed then.
    void Complete() {
        // A write of no frames drains the encoder, as Close would first do, but outside the host lock, so that
        // other files' writers are not held up while it encodes the rest.
        if ((*writer_)->Write(block_.data(), 0) != 0) {
            job_.error = OutputError(targetName_, *stream_.get(), inputName_ + ": the encoder failed");
            return;
        }
        if (Interrupted()) return;
        // Completes the length record, appends the tag.
        const bool completed = writer_->Close();
        int64_t end = 0;
        if (!completed || stream_->Seek(0, IHostStream::kFromEnd, &end) != kResultOk) {
            job_.error = OutputError(targetName_, *stream_.get(),
                                     inputName_ + ": the encoder could not complete " + targetName_);
            return;
        }
        if (!FixID3v1Block(output_->Descriptor(), targetName_, TagFieldsFromMediaAttributes(*job_.description.get()),
                           job_.id3v1WithoutYear, job_.error))
            return;
        if (job_.id3v2Tag) {
            if (!PrependID3v2Tag(output_->Descriptor(), targetName_, *job_.id3v2Tag, job_.error)) return;
            if (stream_->Seek(0, IHostStream::kFromEnd, &end) != kResultOk) {
                job_.error = OutputError(targetName_, *stream_.get(), "cannot measure " + targetName_);
                return;
            }
        }
        job_.byteCount = end;
        job_.written = ScanMpegStream(output_->Descriptor());
        Failure failure;
        job_.succeeded = output_->Commit(failure);
        if (!job_.succeeded) job_.error = failure.message;
        job_.reader.reset();
        job_.input.reset();
    }

private:
    // Hands frames to the writer; false with the job's error when it takes fewer.
    bool Push(const float* frames, int64_t frameCount) {
        if (frameCount == 0) return true;
        if ((*writer_)->Write(frames, int32_t(frameCount)) == int32_t(frameCount)) {
            job_.framesEncoded += frameCount;
            return true;
        }
        job_.error = OutputError(targetName_, *stream_.get(), inputName_ + ": the encoder failed");
        return false;
    }

    HostSession& session_;
    ExportJob& job_;
    const std::string inputName_;
    const std::string targetName_;
    FileProgress fileProgress_;
    std::unique_ptr<OutputFile> output_;
    RefPtr<DescriptorStream> stream_;
    int32_t channelCount_ = 0;
    int32_t encodedRate_ = 0;
    std::unique_ptr<WriterSession> writer_;
    std::optional<ChannelMixer> mixer_;
    std::unique_ptr<SampleRateConverter> converter_;
    std::vector<float> block_;
};

}  // namespace

void EncodeFile(HostSession& session, const RunOptions& options, ExportJob& job, ProgressBar& progress) {
    if (!OpenExportInput(job)) return;
    FileEncoding encoding(session, job, progress);
    if (!encoding.OpenWriter() || !encoding.PrepareConversion() || !encoding.EncodeSource()) return;
    const std::optional<int64_t> declared = job.reader->DeclaredFrameCount();
    if (declared && job.framesIn < *declared) {
        job.damage = "truncated (the file ends after " + std::to_string(job.framesIn) + " of " +
                     std::to_string(*declared) + " frames)";
        if (options.strict) {
            job.error = job.input->Name() + ": " + job.damage + "; nothing written (--strict)";
            return;
        }
    }
    encoding.Complete();
}

std::string ExportedFormat(const ExportJob& job) {
    const auto& d = *job.description.get();
    const int32_t encodedRate =
        job.written ? job.written->sampleRate : int32_t(d.Float(attribute_keys::kAudioSampleRate).value_or(0.0));
    const int32_t kbps = job.written
                             ? job.written->bitRateKbps
                             : int32_t(std::lround(d.Float(attribute_keys::kAudioBitRate).value_or(0.0) / 1000.0));
    const bool id3v1 = d.Integer(attribute_keys::kAddID3v1Tag).value_or(0) == 1;
    return "MP3 " + ExportedModeText(d, kbps) + " " + std::to_string(encodedRate) + " Hz" +
           (d.Integer(attribute_keys::kHighQualityMode).value_or(0) == 1 ? " high quality" : "") +
           (id3v1 ? " with ID3v1 tag" : "") +
           (!job.id3v2Tag ? ""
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
