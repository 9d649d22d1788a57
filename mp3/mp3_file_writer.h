#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/ref_ptr.h"
#include "codec/encoder.h"
#include "codec/lame_tag.h"
#include "codec/xing_seek_table.h"
#include "host/attribute_list.h"
#include "host/host_context.h"
#include "host/host_stream.h"
#include "mp3/ring_buffer.h"
#include "mp3/segmented_encoding.h"
#include "mp3/surround_refusal.h"
#include "plugin/audio_file_handler.h"
#include "plugin/audio_file_writer.h"

class ID3Tag;

// One export: encodes the host's interleaved float frames into MPEG audio Layer III frames as they
// arrive, completes the header frame's counts and length info record at Close, and appends an ID3v1
// tag when the settings ask for one. UpdateTag writes or replaces the ID3v1 tag of any MP3 stream.
class MP3FileWriter final : public IAudioFileWriter {
public:
    static constexpr int32_t kOutputByteCount = 4096;  // one encode call's output, written to the stream at once
    static constexpr int32_t kMaximumThreadCount = 64;

    // `handler` is held while the writer lives, so the host may release it first, and with it the handler's
    // `surroundRefusal`, noted when more than two channels are refused; `context` is borrowed, the host keeps it
    // alive longer than the writer. Any of them may be null.
    MP3FileWriter(IHostContext* context, IAudioFileHandler* handler, SurroundRefusal* surroundRefusal);
    virtual ~MP3FileWriter();
    MP3FileWriter(const MP3FileWriter&) = delete;
    MP3FileWriter& operator=(const MP3FileWriter&) = delete;

    tresult QueryInterface(const InterfaceId& id, void** object) override;
    int32_t AddRef() override;
    int32_t Release() override;

    int32_t Open(IHostStream* stream, IAttributeList* attributes) override;
    int32_t UpdateTag(IHostStream* stream, IAttributeList* attributes) override;
    int32_t Write(const float* samples, int32_t frameCount) override;
    int32_t Close() override;

private:
    struct PatchFreer {
        void operator()(codec::LengthInfoPatch* patch) const { codec::FreeLengthInfoPatch(patch); }
    };
    struct CFree {
        void operator()(float* block) const { std::free(block); }
    };
    struct TagReleaser {
        void operator()(ID3Tag* tag) const;
    };

    int32_t OpenSession(IHostStream* stream, IAttributeList* attributes);
    // Hands buffered samples to the encoder in whole blocks (all of them when `draining`) and writes
    // what comes out; false on an encoder or stream failure.
    bool EncodeBuffered(bool draining);
    bool WriteOutput(uint32_t byteCount);
    bool WriteBytes(const uint8_t* bytes, size_t byteCount);
    // With the threads key: segments, on `workerCount` threads or on the host's, when the format allows it;
    // otherwise, as without the key, the encoder above encodes the whole stream.
    bool StartSegmentedEncoding(const SegmentEncoderSettings& settings, int32_t workerCount);
    bool WriteHeaderFrame();
    bool FinishSegmentedEncoding();
    bool WriteLengthInfoPatch();
    // Notes a failed step of the session; the first one ends all writing.
    bool Succeeded(bool succeeded);
    void EndSession();

    std::atomic<int32_t> refCount_{1};
    codec::EncoderPtr encoder_;  // non-null from a successful Open to Close
    IHostContext* context_;
    RefPtr<IAudioFileHandler> handler_;
    SurroundRefusal* surroundRefusal_;  // the held handler's, so it lives as long as the writer
    RefPtr<IHostStream> stream_;
    bool sessionFailed_ = false;      // a write, seek or encode of this session failed or fell short
    bool streamEnded_ = false;        // a Write of 0 frames ended the stream
    int64_t streamStart_ = 0;         // where the encoder's first byte went
    codec::LameMusicCrc musicCrc_;    // the LAME tag's CRC of the audio frames written so far
    codec::XingSeekTable seekTable_;  // their table of contents, for a stream of varying bit rates
    std::unique_ptr<ID3Tag, TagReleaser> tag_;
    uint32_t neededCount_ = 0;      // interleaved samples that complete the encoder's next frame
    uint32_t sampleBlockSize_ = 0;  // floats in the sample block
    std::unique_ptr<float, CFree> sampleBlock_;
    int32_t channelCount_ = 0;
    RingBuffer<float> ring_;  // interleaved samples the encoder has not consumed yet
    // With it, the encoder above only makes the header frame and its patch; the audio comes from segments.
    std::unique_ptr<SegmentedEncoding> segmented_;
    bool headerFrameWritten_ = false;
    std::array<uint8_t, kOutputByteCount> output_{};
};
