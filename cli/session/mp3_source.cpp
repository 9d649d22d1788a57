/*
 * Opens an MP3 input through the module's reader and keeps the input, stream, attribute list and
 * reader together for as long as the source lives. The path overloads end in the one that takes an
 * open input, which places requests in the attribute list, lets the reader open the stream and
 * takes the format from that same list. Calls to the reader here run under the session's lock, so
 * the session must outlive the source.
 */
#include "cli/session/mp3_source.h"

#include <unistd.h>

#include "host/attribute_keys.h"

namespace cli {

std::unique_ptr<Mp3Source> Mp3Source::Open(HostSession& session, const std::string& path, Failure& failure) {
    std::shared_ptr<InputFile> input = InputFile::Open(path, failure);
    return input ? Open(session, std::move(input), failure) : nullptr;
}

std::unique_ptr<Mp3Source> Mp3Source::Open(HostSession& session, const std::string& path, std::string& error) {
    Failure failure;
    std::unique_ptr<Mp3Source> source = Open(session, path, failure);
    if (!source) error = failure.message;
    return source;
}

std::unique_ptr<Mp3Source> Mp3Source::Open(HostSession& session, std::shared_ptr<InputFile> input, Failure& failure,
                                           bool gapless, unsigned decoderThreads) {
    std::unique_ptr<Mp3Source> source(new Mp3Source(session));
    source->input_ = std::move(input);
    // The reader starts where the stream is.
    lseek(source->input_->Descriptor(), 0, SEEK_SET);
    source->stream_ = RefPtr<DescriptorStream>::Adopt(new DescriptorStream(source->input_->Descriptor()));
    source->attributes_ = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    if (gapless) {
        // Requests have to be in the list before the reader's Open, which is handed the list.
        const AttributeValue request = MakeIntegerAttribute(1);
        source->attributes_->SetValue(attribute_keys::kGaplessImport, &request, 0);
    }
    if (decoderThreads > 1) {
        const AttributeValue threads = MakeIntegerAttribute(int64_t(decoderThreads));
        source->attributes_->SetValue(attribute_keys::kDecoderThreads, &threads, 0);
    }
    const std::string& name = source->input_->Name();
    // Declared after source, so an early return releases the lock before source is destroyed. The
    // destructor takes the same non-recursive mutex and would deadlock in the other order.
    auto lock = session.Lock();
    source->reader_ = RefPtr<IAudioFileReader>::Adopt(session.Handler()->CreateReader());
    if (!source->reader_) {
        failure.Set(FailureKind::kNoReader, "the module made no reader");
        return nullptr;
    }
    const bool opened = source->reader_->Open(source->stream_.get(), source->attributes_.get()) == 0;
    const auto& list = *source->attributes_.get();
    // A missing channel count or sample rate becomes 0 and is refused below; a frame count of 0 is
    // accepted.
    source->channelCount_ = int32_t(list.Integer(attribute_keys::kAudioChannels).value_or(0));
    source->sampleRate_ = int32_t(list.Float(attribute_keys::kAudioSampleRate).value_or(0.0));
    source->frameCount_ = list.Integer(attribute_keys::kMediaFrameCount).value_or(0);
    // Checked before the refusal, so that a read error is not reported as a file that is no MP3.
    if (source->stream_->Failed()) {
        failure.Set(FailureKind::kUnreadable, "cannot read " + name + ": " + source->stream_->FailureText());
        return nullptr;
    }
    if (!opened || source->channelCount_ <= 0 || source->sampleRate_ <= 0) {
        failure.Set(FailureKind::kNotMp3, name + ": not an MP3 file (the module's reader refused it)");
        return nullptr;
    }
    return source;
}

std::vector<std::string> Mp3Source::PublishedKeys() const {
    std::vector<std::string> keys = attributes_->Keys();
    // The program's requests share the list with what the reader publishes, so they are taken out
    // of the copy.
    std::erase(keys, attribute_keys::kGaplessImport);
    std::erase(keys, attribute_keys::kDecoderThreads);
    return keys;
}

Mp3Source::~Mp3Source() {
    auto lock = session_.Lock();
    if (reader_) reader_->Close();
    // Released here because members are destroyed after this body, when the lock is already gone.
    reader_.Reset();
}

}  // namespace cli
