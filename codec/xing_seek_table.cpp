/*
 * Follows written MP3 bytes from frame header to frame header and condenses the bit rates into a
 * 100-entry seek table. Update finds the headers and passes each bit rate to AddFrame, which keeps
 * running sums in a bag of fixed size; Build reads the bag without changing it, so it can be
 * called at any point.
 */
#include "codec/xing_seek_table.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "codec/frame_header.h"

namespace codec {

void XingSeekTable::Update(const uint8_t* bytes, size_t byteCount) {
    while (byteCount > 0 && !lost_) {
        // The skip may outlast this call; what is left of it carries over to the next.
        if (skippedByteCount_ > 0) {
            const size_t skipped =
                static_cast<size_t>(std::min<int64_t>(skippedByteCount_, static_cast<int64_t>(byteCount)));
            skippedByteCount_ -= static_cast<int64_t>(skipped);
            bytes += skipped;
            byteCount -= skipped;
            continue;
        }
        const size_t taken = std::min(header_.size() - headerByteCount_, byteCount);
        std::copy_n(bytes, taken, header_.data() + headerByteCount_);
        headerByteCount_ += taken;
        bytes += taken;
        byteCount -= taken;
        // A header split between calls stays in `header_` until its four bytes are complete.
        if (headerByteCount_ < header_.size()) return;
        headerByteCount_ = 0;
        const std::optional<FrameHeader> header = ParseFrameHeader(header_.data(), header_.size());
        // A frame shorter than its own header would make the next skip negative. Once `lost_` is
        // set, later calls do nothing.
        if (!header || header->FrameByteCount() < static_cast<int32_t>(header_.size())) {
            lost_ = true;
            return;
        }
        AddFrame(header->BitRate() / 1000);
        skippedByteCount_ = header->FrameByteCount() - static_cast<int64_t>(header_.size());
    }
}

void XingSeekTable::AddFrame(int32_t bitRateKbps) {
    ++frameCount_;
    sum_ += bitRateKbps;
    if (++seen_ < wanted_) return;
    if (position_ < kBagSize) {
        bag_[static_cast<size_t>(position_++)] = sum_;
        seen_ = 0;
    }
    if (position_ == kBagSize) {
        // Slot i holds the sum after (i + 1) * wanted_ frames, so keeping the odd slots and
        // doubling `wanted_` preserves that rule. After 400 frames slot 0 holds the sum of 2
        // frames and slot 199 that of 400.
        for (int32_t i = 1; i < kBagSize; i += 2) bag_[static_cast<size_t>(i / 2)] = bag_[static_cast<size_t>(i)];
        wanted_ *= 2;
        position_ /= 2;
    }
}

XingSeekTableBytes XingSeekTable::Build() const {
    XingSeekTableBytes table{};
    if (position_ <= 0) return table;
    // The library's arithmetic, single precision where it has it, so the bytes are the same.
    for (size_t i = 1; i < table.size(); ++i) {
        const float share = static_cast<float>(i) / static_cast<float>(kXingSeekTableEntryCount);
        const int32_t index =
            std::min(static_cast<int32_t>(std::floor(share * static_cast<float>(position_))), position_ - 1);
        const float reached = static_cast<float>(bag_[static_cast<size_t>(index)]);
        const float sum = static_cast<float>(sum_);
        // Ten frames of 128 kbit/s give entry 50 as 256 * 768 / 1280 = 153. Entry 99 reaches the
        // full sum, and its 256 is cut to 255 to fit a byte.
        table[i] = static_cast<uint8_t>(std::min(static_cast<int32_t>(256.0 * reached / sum), 255));
    }
    return table;
}

}  // namespace codec
