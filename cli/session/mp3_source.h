#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "base/ref_ptr.h"
#include "cli/files/descriptor_stream.h"
#include "cli/files/failure.h"
#include "cli/files/input_file.h"
#include "cli/session/host_session.h"
#include "plugin/audio_file_reader.h"

namespace cli {

// An MP3 input opened by the module's reader, which published the file's
// format and media attributes into `attributes`. The reader is closed and
// released under the host lock.
class Mp3Source {
public:
    // Null with the failure's kind and a one-line reason: unreadable, no reader, or refused by the reader (no
    // MP3). `gapless`: other encoders' files come trimmed by their LAME tag, as mpg123 and ffmpeg decode them.
    // `decoderThreads` above 1: the reader decodes ahead on that many workers, for a caller that reads the
    // samples (they are the same for any number).
    static std::unique_ptr<Mp3Source> Open(HostSession& session, std::shared_ptr<InputFile> input, Failure& failure,
                                           bool gapless = false, unsigned decoderThreads = 0);
    static std::unique_ptr<Mp3Source> Open(HostSession& session, const std::string& path, Failure& failure);
    // The same for callers that tell the reason alone.
    static std::unique_ptr<Mp3Source> Open(HostSession& session, const std::string& path, std::string& error);
    ~Mp3Source();

    IAudioFileReader* Reader() const { return reader_.get(); }
    const InputFile& Input() const { return *input_; }
    // The reader's stream: whether one of its reads failed, and why.
    const DescriptorStream& Stream() const { return *stream_.get(); }
    const apphost::AttributeList& Attributes() const { return *attributes_.get(); }
    // The keys the reader published, in its order (without the program's own requests).
    std::vector<std::string> PublishedKeys() const;
    int32_t ChannelCount() const { return channelCount_; }
    int32_t SampleRate() const { return sampleRate_; }
    int64_t FrameCount() const { return frameCount_; }

private:
    explicit Mp3Source(HostSession& session) : session_(session) {}

    HostSession& session_;
    std::shared_ptr<InputFile> input_;
    RefPtr<DescriptorStream> stream_;
    RefPtr<IAudioFileReader> reader_;
    RefPtr<apphost::AttributeList> attributes_;
    int32_t channelCount_ = 0;
    int32_t sampleRate_ = 0;
    int64_t frameCount_ = 0;
};

}  // namespace cli
