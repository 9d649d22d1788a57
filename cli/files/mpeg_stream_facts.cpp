#include "cli/files/mpeg_stream_facts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/console/interruption.h"
#include "codec/decoder.h"
#include "codec/frame_header.h"
#include "codec/frame_walker.h"
#include "codec/vbr_header.h"
#include "id3/id3v2_header.h"

namespace cli {
namespace {

constexpr int64_t kId3v1ByteCount = 128;
// Read at a time: each frame is looked at with the kMaxProbeByteCount bytes from it on, and a look past the
// window's end reads a new window from that frame, so a window of eight looks reads about an eighth twice.
constexpr int64_t kWindowByteCount = 8 * int64_t{codec::kMaxProbeByteCount};

// Bytes of the file read through a window that moves forward.
class FileBytes {
public:
    FileBytes(int descriptor, int64_t size) : descriptor_(descriptor), size_(size) {}
    int64_t Size() const { return size_; }
    // A read failed: what was read says nothing about the stream.
    bool Failed() const { return failed_; }
    // Up to `count` bytes at `offset` (fewer at the end of the file); null on a read error.
    const uint8_t* At(int64_t offset, int64_t count, int64_t& available) {
        if (offset < start_ || offset + count > start_ + int64_t(window_.size())) {
            window_.resize(size_t(std::min<int64_t>(std::max(kWindowByteCount, count), size_ - offset)));
            int64_t got = 0;
            // A long scan stops once the program is interrupted.
            if (Interrupted()) failed_ = true;
#ifdef _WIN32
            if (!failed_ && lseek(descriptor_, off_t(offset), SEEK_SET) < 0) failed_ = true;
#endif
            while (!failed_ && got < int64_t(window_.size())) {
#ifdef _WIN32
                const auto n = read(descriptor_, window_.data() + got, unsigned(window_.size() - size_t(got)));
#else
                const auto n =
                    pread(descriptor_, window_.data() + got, window_.size() - size_t(got), off_t(offset + got));
#endif
                if (n < 0 && errno == EINTR) continue;
                failed_ = n < 0;
                if (n <= 0) break;
                got += n;
            }
            window_.resize(size_t(got));
            start_ = offset;
        }
        available = std::min<int64_t>(count, start_ + int64_t(window_.size()) - offset);
        return available > 0 ? window_.data() + (offset - start_) : nullptr;
    }

private:
    int descriptor_;
    int64_t size_;
    int64_t start_ = 0;
    std::vector<uint8_t> window_;
    bool failed_ = false;
};

// The bytes from `offset` on that the walker sees at once (fewer at the audio's end): as much as the decoder
// sees of a stream's start, so that a frame and the two that confirm it always fit.
struct BytesAt {
    const uint8_t* bytes = nullptr;
    int32_t byteCount = 0;
};
BytesAt LookAt(FileBytes& bytes, int64_t offset, int64_t audioEnd) {
    int64_t available = 0;
    const uint8_t* at = bytes.At(offset, std::min<int64_t>(codec::kMaxProbeByteCount, audioEnd - offset), available);
    return at ? BytesAt{at, int32_t(available)} : BytesAt{};
}

// The next frame at or after `offset` that the decoder would take and that `fits`: in `atOffset` right
// there, in `later` at the places after; `offset` ends where it starts.
template <typename Fits>
std::optional<codec::LocatedFrame> NextFrame(FileBytes& bytes, int64_t& offset, int64_t audioEnd,
                                             const codec::StreamSync& sync, codec::SyncState atOffset,
                                             codec::SyncState later, Fits fits) {
    for (codec::SyncState state = atOffset; offset + int64_t(codec::kFrameHeaderByteCount) <= audioEnd; state = later) {
        const BytesAt at = LookAt(bytes, offset, audioEnd);
        if (!at.bytes) break;
        const codec::FrameWalker walker(at.bytes, at.byteCount, sync);
        // A header that does not fit is passed over before the walker seeks a free-format frame's length.
        const auto header = codec::ParseFrameHeader(at.bytes, size_t(at.byteCount));
        if (header && fits(*header)) {
            if (auto frame = walker.FrameAt(0, state)) return frame;
        }
        offset += walker.JunkByteCountAt(0);
    }
    return std::nullopt;
}

// Where the audio starts: after an ID3v2 tag, and after its footer where the footer's marker stands.
int64_t AudioStart(FileBytes& bytes) {
    int64_t available = 0;
    const uint8_t* head = bytes.At(0, id3v2::kHeaderByteCount, available);
    if (!head || available != int64_t(id3v2::kHeaderByteCount)) return 0;
    uint8_t header[id3v2::kHeaderByteCount];
    std::memcpy(header, head, sizeof header);
    const auto parsed = id3v2::ParseHeader(header);
    if (!parsed) return 0;
    int64_t start = parsed->header.ByteCount();
    uint8_t marker[3] = {};
    if (parsed->header.AnnouncesFooter() && start + int64_t(sizeof marker) <= bytes.Size()) {
        const uint8_t* footer = bytes.At(start, sizeof marker, available);
        if (footer && available == int64_t(sizeof marker)) {
            std::memcpy(marker, footer, sizeof marker);
            if (id3v2::IsFooterMarker(marker)) start += int64_t(id3v2::kFooterByteCount);
        }
    }
    return start;
}

const char* VersionName(codec::MpegVersion version) {
    switch (version) {
        case codec::MpegVersion::kMpeg1: return "MPEG-1";
        case codec::MpegVersion::kMpeg2: return "MPEG-2";
        case codec::MpegVersion::kMpeg25: return "MPEG-2.5";
    }
    return "MPEG";
}

const char* ModeName(codec::ChannelMode mode) {
    switch (mode) {
        case codec::ChannelMode::kStereo: return "stereo";
        case codec::ChannelMode::kJointStereo: return "joint stereo";
        case codec::ChannelMode::kDualChannel: return "dual channel";
        case codec::ChannelMode::kMono: return "mono";
    }
    return "";
}

// Where the audio ends: before the tags that follow it (ID3v1, APEv2, Lyrics3v2, in any order).
int64_t AudioEnd(FileBytes& bytes, int64_t start) {
    constexpr int64_t kApeFooterByteCount = 32;
    constexpr int64_t kLyricsEndByteCount = 15;  // six size digits and "LYRICS200"
    int64_t end = bytes.Size();
    int64_t available = 0;
    for (bool stripped = true; stripped;) {
        stripped = false;
        const uint8_t* tail = bytes.At(end - kId3v1ByteCount, 3, available);
        if (end - kId3v1ByteCount >= start && tail && available == 3 && std::memcmp(tail, "TAG", 3) == 0) {
            end -= kId3v1ByteCount;
            stripped = true;
            continue;
        }
        const uint8_t* ape = bytes.At(end - kApeFooterByteCount, kApeFooterByteCount, available);
        if (end - kApeFooterByteCount >= start && ape && available == kApeFooterByteCount &&
            std::memcmp(ape, "APETAGEX", 8) == 0) {
            const int64_t size =
                int64_t(ape[12]) | int64_t(ape[13]) << 8 | int64_t(ape[14]) << 16 | int64_t(ape[15]) << 24;
            const bool hasHeader = (ape[23] & 0x80) != 0;
            const int64_t tagStart = end - size - (hasHeader ? kApeFooterByteCount : 0);
            // A size that covers not even the footer strips nothing (and ends the search).
            if (tagStart >= start && tagStart < end) {
                end = tagStart;
                stripped = true;
                continue;
            }
        }
        const uint8_t* lyrics = bytes.At(end - kLyricsEndByteCount, kLyricsEndByteCount, available);
        if (end - kLyricsEndByteCount >= start && lyrics && available == kLyricsEndByteCount &&
            std::memcmp(lyrics + 6, "LYRICS200", 9) == 0) {
            const int64_t size = std::atoll(std::string(reinterpret_cast<const char*>(lyrics), 6).c_str());
            const int64_t tagStart = end - kLyricsEndByteCount - size;
            if (tagStart >= start) {
                end = tagStart;
                stripped = true;
            }
        }
    }
    return end;
}

}  // namespace

std::string MpegStreamFacts::Damage() const {
    std::string text;
    if (skippedByteCount > 0)
        text = "damaged (" + std::to_string(skippedByteCount) + " bytes between frames are no audio)";
    if (truncated) text += std::string(text.empty() ? "" : ", ") + "truncated (the last frame is cut short)";
    return text;
}

std::optional<MpegStreamFacts> ScanMpegStream(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return std::nullopt;
    FileBytes bytes(descriptor, status.st_size);

    const int64_t start = AudioStart(bytes);
    const int64_t audioEnd = AudioEnd(bytes, start);

    // The first frame, as the decoder finds it: right at the start a header that a frame of its layer
    // follows, anywhere later one that the next two frames confirm.
    codec::StreamSync sync;
    int64_t offset = start;
    const auto firstFrame = NextFrame(bytes, offset, audioEnd, sync, codec::SyncState::kLost,
                                      codec::SyncState::kSearching, [](const codec::FrameHeader&) { return true; });
    if (!firstFrame || bytes.Failed()) return std::nullopt;
    const codec::FrameHeader* first = &firstFrame->header;
    sync.layer = first->layer;
    sync.firstHeader = *first;

    MpegStreamFacts facts;
    facts.version = VersionName(first->version);
    facts.layer = first->layer;
    facts.sampleRate = first->SampleRate();
    facts.channelCount = first->ChannelCount();
    facts.channelMode = ModeName(first->channelMode);
    if (first->BitRate() == 0) {
        facts.freeFormat = true;
        return facts;
    }
    // A Xing/"Info" or VBRI header frame describes the stream and holds no audio.
    int64_t available = 0;
    const int64_t headerFrameLength = firstFrame->byteCount;
    const uint8_t* frame = bytes.At(offset, headerFrameLength, available);
    if (frame) facts.encoder = ReadEncoderFacts(*first, frame, int32_t(available));
    const int64_t tagOffset = first->SideInfoEndOffset();
    // The reader takes no Xing header below 16 kHz, but such a frame still holds no audio.
    const auto vbrHeader = frame ? codec::ParseVbrHeader(*first, frame, int32_t(available)) : std::nullopt;
    facts.headerCountsFrames = vbrHeader && vbrHeader->frameCount.value_or(0) > 0;
    if (frame && (vbrHeader || (available >= tagOffset + 4 && codec::IsXingTag(frame + tagOffset))))
        offset += headerFrameLength;

    int32_t firstBitRate = 0;
    double bitSum = 0;
    auto ofStream = [first](const codec::FrameHeader& header) {
        return header.SameStreamAs(*first) && header.BitRate() != 0;
    };
    while (offset + int64_t(codec::kFrameHeaderByteCount) <= audioEnd) {
        int64_t resumed = offset;
        const auto located =
            NextFrame(bytes, resumed, audioEnd, sync, codec::SyncState::kInSync, codec::SyncState::kLost, ofStream);
        // Bytes after the last frame that start no frame are a trailing tag or padding, not damage.
        if (!located) break;
        // Damage: the bytes up to where the decoder finds the stream's frames again.
        facts.skippedByteCount += resumed - offset;
        offset = resumed;
        const codec::FrameHeader& header = located->header;
        if (offset + located->byteCount > audioEnd) {
            facts.truncated = true;
            break;
        }
        if (firstBitRate == 0) firstBitRate = header.BitRate();
        facts.variableBitRate = facts.variableBitRate || header.BitRate() != firstBitRate;
        bitSum += double(header.BitRate()) * header.SamplesPerFrame();
        ++facts.audioFrameCount;
        offset += located->byteCount;
    }
    if (bytes.Failed()) return std::nullopt;
    const double sampleSum = double(facts.audioFrameCount) * first->SamplesPerFrame();
    facts.bitRateKbps = facts.variableBitRate && sampleSum > 0 ? int32_t(std::lround(bitSum / sampleSum / 1000.0))
                                                               : firstBitRate / 1000;
    return facts;
}

}  // namespace cli
