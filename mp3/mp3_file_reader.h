#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/ref_ptr.h"
#include "codec/decoder.h"
#include "codec/frame_index.h"
#include "host/attribute_list.h"
#include "host/host_context.h"
#include "host/host_stream.h"
#include "id3/id3v2_header.h"
#include "mp3/parallel_decoding.h"
#include "mp3/ring_buffer.h"
#include "mp3/thread_starter.h"
#include "plugin/audio_file_reader.h"

// One import: skips an ID3v2 tag, publishes its texts over those of an ID3v1 tag, then the format;
// decodes frame by frame into the host's blocks and seeks by sample frame. Asked for threads, it decodes
// ahead on workers, the samples those of the one decoder.
class MP3FileReader final : public IAudioFileReader {
public:
    static constexpr int32_t kInputRingByteCount = 4096;
    static constexpr int32_t kReadBufferByteCount = 4096;
    static constexpr int32_t kDecodeBufferSampleCount = 12000;     // 48000 bytes: room for any one decoded frame
    static constexpr int32_t kDecodeChunkByteCount = 1024;         // compressed bytes offered per decoding step
    static constexpr int32_t kSampleRingSlackSampleCount = 10000;  // room beyond a request for a frame's leftovers
    static constexpr size_t kProbeByteCount = 4096;
    static constexpr int32_t kIndexReadByteCount = 65536;  // the index walk's reads of the stream
    static constexpr int32_t kMaximumThreadCount = 64;

    // `context` is borrowed: the host keeps it alive longer than the reader.
    explicit MP3FileReader(IHostContext* context, ThreadStarter starter = StartThread);
    virtual ~MP3FileReader();
    MP3FileReader(const MP3FileReader&) = delete;
    MP3FileReader& operator=(const MP3FileReader&) = delete;

    // False when the decode buffer could not be allocated: such a reader cannot decode.
    bool CanDecode() const { return decodeBuffer_ != nullptr; }

    tresult QueryInterface(const InterfaceId& id, void** object) override;
    int32_t AddRef() override;
    int32_t Release() override;

    int32_t Open(IHostStream* stream, IAttributeList* attributes) override;
    int32_t Reserved(void* ignored) override;
    int32_t Read(float* buffer, int32_t frameCount) override;
    int64_t Seek(int64_t framePosition) override;
    int32_t Close() override;

private:
    int32_t OpenStream(IHostStream* stream, IAttributeList* attributes);
    // Past an ID3v2 tag at the audio start; the tag's header when its frames can be read.
    bool SkipID3v2Tag(std::optional<id3v2::Header>& readableHeader);
    bool ReadProbe(size_t byteCount, std::vector<uint8_t>& probe);
    void PublishFormat(IAttributeList* attributes) const;
    bool BuildFrameIndex();
    int64_t SeekToTheEnd(int64_t framePosition);
    // Decoding goes on from the jump, `framePosition` the next frame out.
    int64_t RestartAt(int64_t framePosition, const codec::FrameIndex::Jump& jump,
                      const std::optional<codec::TrimRange>& trim);
    // Decoding restarts so that `framePosition` is the next frame out, as a seek there makes it.
    int64_t RestartAtPosition(int64_t framePosition);
    // A decoder as Open made its own, for a worker.
    DecoderPtr OpenLikeTheReader() const;
    void StartParallelDecoding();
    bool GoOnWithOneDecoder();
    int32_t ReadDecoded(float* buffer, int32_t wantedSampleCount);
    void Refill();
    bool TakeSamples(int32_t sampleCount);
    bool GrowSampleRing(int32_t sampleCount);

    std::atomic<int32_t> refCount_{1};
    DecoderPtr decoder_;
    IHostContext* context_;  // handed to the tag record
    RefPtr<IHostStream> stream_;
    int32_t channels_ = 0;
    int32_t decodedChannels_ = 0;
    int64_t dataByteCount_ = 0;  // audio bytes between the audio start and an ID3v1 tag or the end
    int64_t audioStart_ = 0;     // stream offset of the first audio frame
    int64_t frameCount_ = 0;     // sample frames reported to the host; the base of seeking
    codec::StreamInfo streamInfo_;
    RingBuffer<uint8_t> inputRing_{kInputRingByteCount};
    RingBuffer<float> sampleRing_;
    std::unique_ptr<uint8_t[]> readBuffer_;  // allocated at the first refill
    std::unique_ptr<float[]> decodeBuffer_;
    bool endOfInput_ = false;
    std::unique_ptr<codec::FrameIndex> frameIndex_;  // made by the first seek that could walk the stream
    std::vector<uint8_t> probe_;                     // as the decoder was initialised
    uint32_t probedDataByteCount_ = 0;
    bool encoderLengthEnabled_ = false;
    int64_t streamByteCount_ = 0;
    int32_t threadCount_ = 0;  // 0: no worker
    ThreadStarter starter_;
    std::optional<int64_t> parallelFrom_;  // the position a Read starts decoding ahead from
    int64_t parallelStart_ = 0;
    std::unique_ptr<ParallelDecoding> parallel_;  // last: its workers stop before what they use goes
};
