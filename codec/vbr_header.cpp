/*
 * Reads the Xing/"Info" or VBRI header of a first frame into a VbrHeader and uses it to turn a
 * percentage of the stream into a byte offset. ParseVbrHeader tries the two parsers in turn, and
 * DropImpossibleCounts can then strike counts that the stream cannot hold, measured against
 * SmallestFrameByteCount. SeekOffsetForPercent prefers the Xing table, then the VBRI table, then
 * the bit rate. The functions share no state: the fields a parser leaves empty decide which way a
 * seek goes.
 */
#include "codec/vbr_header.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace codec {
namespace {

constexpr uint32_t kXingHasFrames = 0x1;
constexpr uint32_t kXingHasBytes = 0x2;
constexpr uint32_t kXingHasToc = 0x4;
constexpr uint32_t kXingHasQuality = 0x8;
constexpr int32_t kXingFieldByteCount = 4;  // the tag, the flags, each count and the quality
constexpr uint16_t kVbriVersion = 1;
constexpr int32_t kVbriFixedByteCount = 26;  // tag to the frames per entry
// The widest entry that BigEndian can return whole in its 32 bits.
constexpr int32_t kVbriMaxEntryByteCount = 4;
constexpr int32_t kLowestBitRateIndex = 1;  // index 0 is free format

// Shifts the earlier bytes up by eight bits for each new one, so the bytes 01 02 give 258. The
// caller must make sure that `byteCount` bytes are readable.
uint32_t BigEndian(const uint8_t* bytes, int32_t byteCount) {
    uint32_t value = 0;
    for (int32_t i = 0; i < byteCount; ++i) value = value << 8 | bytes[i];
    return value;
}

std::optional<VbrHeader> ParseXing(const FrameHeader& header, const uint8_t* frame, int32_t availableByteCount) {
    const int32_t offset = header.SideInfoEndOffset();
    // Asks for room for every optional field before the flags are known, so none of the reads
    // below needs its own bounds check. A tag that announces fewer fields is still turned down
    // when fewer than 120 bytes follow.
    if (availableByteCount < offset + kXingMinimumByteCount) return std::nullopt;
    const uint8_t* tag = frame + offset;
    if (!IsXingTag(tag)) return std::nullopt;
    VbrHeader vbr;
    vbr.kind = VbrHeader::Kind::kXing;
    vbr.constantBitRate = std::memcmp(tag, "Info", 4) == 0;
    const uint32_t flags = BigEndian(tag + 4, 4);
    // The fields are packed: an absent one takes no room, so `field` moves on only past those
    // present. The table lies at tag + 16 after both counts, but at tag + 8 without them.
    const uint8_t* field = tag + 8;
    if (flags & kXingHasFrames) {
        vbr.frameCount = BigEndian(field, 4);
        field += 4;
    }
    if (flags & kXingHasBytes) {
        vbr.byteCount = BigEndian(field, 4);
        field += 4;
    }
    if (flags & kXingHasToc) {
        std::array<uint8_t, VbrHeader::kXingTocEntryCount> toc;
        std::memcpy(toc.data(), field, toc.size());
        vbr.xingToc = toc;
    }
    return vbr;
}

std::optional<VbrHeader> ParseVbri(const uint8_t* frame, int32_t availableByteCount) {
    // This check also covers the fixed fields read below: they end 26 bytes after the tag at 36,
    // which is byte 62, the minimum it demands.
    if (!IsVbriFrame(frame, availableByteCount)) return std::nullopt;
    const uint8_t* tag = frame + kVbriOffset;
    VbrHeader vbr;
    vbr.kind = VbrHeader::Kind::kVbri;
    vbr.byteCount = BigEndian(tag + 10, 4);
    vbr.frameCount = BigEndian(tag + 14, 4);
    const int32_t entryCount = static_cast<int32_t>(BigEndian(tag + 18, 2));
    const uint32_t scale = BigEndian(tag + 20, 2);
    const int32_t entryByteCount = static_cast<int32_t>(BigEndian(tag + 22, 2));
    vbr.vbriFramesPerEntry = BigEndian(tag + 24, 2);
    // The table is used only when all of it is in the bytes at hand.
    const int32_t tableStart = kVbriOffset + kVbriFixedByteCount;
    // A table that fails these tests is left out while the counts stay. Frames per entry must not
    // be 0, since the seek divides by the time an entry spans.
    if (entryByteCount >= 1 && entryByteCount <= kVbriMaxEntryByteCount && vbr.vbriFramesPerEntry > 0 &&
        int64_t{entryCount} * entryByteCount <= availableByteCount - tableStart) {
        try {
            vbr.vbriEntryByteCounts.reserve(static_cast<size_t>(entryCount));
        } catch (const std::bad_alloc&) {
            return vbr;  // without the table, seeking goes by the duration and the bit rate
        }
        for (int32_t i = 0; i < entryCount; ++i)
            vbr.vbriEntryByteCounts.push_back(BigEndian(frame + tableStart + i * entryByteCount, entryByteCount) *
                                              scale);
    }
    return vbr;
}

uint32_t LimitedOffset(double offset, uint32_t dataByteCount) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0 and never
    // reaches the cast.
    if (!(offset > 0)) return 0;
    if (offset >= dataByteCount) return dataByteCount;
    return static_cast<uint32_t>(offset);
}

}  // namespace

bool IsVbriFrame(const uint8_t* frame, int32_t availableByteCount) {
    // The length is tested before the tag is touched, so short or null input is simply no VBRI
    // frame.
    if (!frame || availableByteCount < kVbriMinimumFrameByteCount) return false;
    const uint8_t* tag = frame + kVbriOffset;
    return std::memcmp(tag, "VBRI", 4) == 0 && BigEndian(tag + 4, 2) == kVbriVersion;
}

bool IsXingTag(const uint8_t* tag) { return std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0; }

// Starts from the tag and flags, 8 bytes. With all four flags set it gives 8 + 4 + 4 + 100 + 4 =
// 120, the same as kXingMinimumByteCount.
int32_t XingTagByteCount(uint32_t flags) {
    int32_t byteCount = 2 * kXingFieldByteCount;
    if (flags & kXingHasFrames) byteCount += kXingFieldByteCount;
    if (flags & kXingHasBytes) byteCount += kXingFieldByteCount;
    if (flags & kXingHasToc) byteCount += VbrHeader::kXingTocEntryCount;
    if (flags & kXingHasQuality) byteCount += kXingFieldByteCount;
    return byteCount;
}

std::optional<VbrHeader> ParseVbrHeader(const FrameHeader& header, const uint8_t* frame, int32_t availableByteCount) {
    if (auto vbri = ParseVbri(frame, availableByteCount)) return vbri;
    return ParseXing(header, frame, availableByteCount);
}

int32_t SmallestFrameByteCount(const FrameHeader& header, bool freeFormat) {
    if (freeFormat) {
        // Works on a copy whose channel mode is mono, so the side information is counted at its
        // smallest whatever the real header says.
        FrameHeader mono = header;
        mono.channelMode = ChannelMode::kMono;
        return static_cast<int32_t>(kFrameHeaderByteCount) + mono.SideInfoByteCount() + 1;
    }
    FrameHeader unpadded = header;
    unpadded.padded = false;
    return unpadded.FrameByteCountForBitRate(BitRateFor(header.version, header.layer, kLowestBitRateIndex));
}

bool DropImpossibleCounts(VbrHeader& vbr, const FrameHeader& header, bool freeFormat,
                          std::optional<uint64_t> streamByteCount) {
    // Done before the bound is taken and not reported: the return value speaks of the frame count
    // alone.
    if (vbr.byteCount == 0u) vbr.byteCount.reset();
    if (!vbr.frameCount) return false;
    const int32_t smallest = SmallestFrameByteCount(header, freeFormat);
    // The larger of the two sizes counts. With a smallest frame of 100 bytes, a 1000-byte stream
    // and a header byte count of 5000, 40 frames (4000 bytes) stay and 60 (6000 bytes) go. The
    // product is taken in 64 bits, as a large count would wrap in 32.
    const uint64_t byteBound = std::max<uint64_t>(streamByteCount.value_or(0), vbr.byteCount.value_or(0));
    const bool impossible =
        *vbr.frameCount == 0 || (streamByteCount && smallest > 0 && uint64_t{*vbr.frameCount} * smallest > byteBound);
    if (impossible) vbr.frameCount.reset();
    return impossible;
}

uint32_t SeekOffsetForPercent(const std::optional<VbrHeader>& vbr, float percent, uint32_t dataByteCount,
                              float durationMs, int32_t bitRate, int32_t samplesPerFrame, int32_t sampleRate) {
    // NaN is replaced first because std::clamp would let it through to the integer cast below.
    percent = std::clamp(std::isnan(percent) ? 0.0f : percent, 0.0f, 100.0f);
    if (vbr && vbr->xingToc) {
        const auto& toc = *vbr->xingToc;
        // Interpolates between neighbouring entries. At 50.5 percent with entries 100 and 104 the
        // position is 102, so the offset is 102/256 of the data. At 100 percent the index stays at
        // 99 and the fraction becomes 1, which reaches the closing 256 and so the end of the data.
        const int32_t index = std::min(static_cast<int32_t>(percent), VbrHeader::kXingTocEntryCount - 1);
        const float lower = toc[static_cast<size_t>(index)];
        const float upper = index + 1 < VbrHeader::kXingTocEntryCount ? toc[static_cast<size_t>(index + 1)] : 256.0f;
        const float position = lower + (upper - lower) * (percent - static_cast<float>(index));
        return LimitedOffset(static_cast<double>(dataByteCount) * position / 256.0, dataByteCount);
    }
    const float timeMs = durationMs * percent / 100.0f;
    if (vbr && !vbr->vbriEntryByteCounts.empty() && sampleRate > 0) {
        const double entryMs = static_cast<double>(vbr->vbriFramesPerEntry) * samplesPerFrame * 1000.0 / sampleRate;
        double offset = 0;
        double remainingMs = timeMs;
        // Whole entries are added while the time left covers them, then a proportional part of the
        // next. With 100 ms per entry, 250 ms gives two entries and half of the third. A time past
        // the table ends at the sum of all entries.
        for (const uint32_t entryByteCount : vbr->vbriEntryByteCounts) {
            if (remainingMs < entryMs) {
                offset += entryByteCount * (remainingMs / entryMs);
                break;
            }
            offset += entryByteCount;
            remainingMs -= entryMs;
        }
        return LimitedOffset(offset, dataByteCount);
    }
    // Bits per second become bytes per second: 128000 bit/s at 10000 ms gives 160000.
    return LimitedOffset(static_cast<double>(bitRate) / 8.0 * timeMs / 1000.0, dataByteCount);
}

}  // namespace codec
