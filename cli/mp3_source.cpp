/*
 * Opens an MP3 file through the module's reader and copies out the format that the reader
 * publishes in the attribute list. Open checks the path and makes the stream first, then talks to
 * the module under the session's lock; the destructor takes the same lock to close and release the
 * reader.
 */
#include "cli/mp3_source.h"

#include "apphost/file_stream.h"
#include "cli/output_targets.h"

namespace cli {

std::unique_ptr<Mp3Source> Mp3Source::Open(HostSession& session, const std::string& path, std::string& error) {
    if (!CheckReadable(path, error)) return nullptr;
    std::string streamError;
    RefPtr<apphost::FileStream> stream = apphost::FileStream::Open(path, apphost::FileStream::Mode::kRead, streamError);
    if (!stream) {
        error = path + ": " + streamError;
        return nullptr;
    }
    std::unique_ptr<Mp3Source> source(new Mp3Source(session));
    source->attributes_ = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    // Must be declared after `source`: on an early return the lock is then released first, and the
    // destructor of `source` can take it. The other way round, the thread would wait for itself.
    auto lock = session.Lock();
    source->reader_ = RefPtr<IAudioFileReader>::Adopt(session.Handler()->CreateReader());
    if (!source->reader_) {
        error = "the module made no reader";
        return nullptr;
    }
    const bool opened = source->reader_->Open(stream.get(), source->attributes_.get()) == 0;
    const auto& list = *source->attributes_.get();
    // A missing channel count or rate becomes 0 and is refused below, while a missing frame count
    // stays 0 and is accepted.
    source->channelCount_ = int32_t(list.Integer("AudioChannels").value_or(0));
    source->sampleRate_ = int32_t(list.Float("AudioSampleRate").value_or(0.0));
    source->frameCount_ = list.Integer("MediaFrameCount").value_or(0);
    if (!opened || source->channelCount_ <= 0 || source->sampleRate_ <= 0) {
        error = path + ": not an MP3 file (the module's reader refused it)";
        return nullptr;
    }
    return source;
}

Mp3Source::~Mp3Source() {
    auto lock = session_.Lock();
    if (reader_) reader_->Close();
    // Released here, while the lock is held; left to the member's own destructor, it would go
    // after the lock.
    reader_.Reset();
}

}  // namespace cli
