#pragma once
#include <cstdint>
#include <string>

#include "apphost/attribute_list.h"
#include "base/ref_ptr.h"
#include "cli/host_session.h"
#include "module/interfaces/audio_file_reader.h"

namespace cli {

// An MP3 file opened by the module's reader, which published the file's format
// and media attributes into `attributes`. The reader is closed and released
// under the host lock.
class Mp3Source {
public:
    // Null with a one-line reason: unreadable, or refused by the reader.
    static std::unique_ptr<Mp3Source> Open(HostSession& session, const std::string& path, std::string& error);
    ~Mp3Source();

    IAudioFileReader* Reader() const { return reader_.get(); }
    const apphost::AttributeList& Attributes() const { return *attributes_.get(); }
    int32_t ChannelCount() const { return channelCount_; }
    int32_t SampleRate() const { return sampleRate_; }
    int64_t FrameCount() const { return frameCount_; }

private:
    explicit Mp3Source(HostSession& session) : session_(session) {}

    HostSession& session_;
    RefPtr<IAudioFileReader> reader_;
    RefPtr<apphost::AttributeList> attributes_;
    int32_t channelCount_ = 0;
    int32_t sampleRate_ = 0;
    int64_t frameCount_ = 0;
};

}  // namespace cli
