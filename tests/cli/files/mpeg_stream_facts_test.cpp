/*
 * Builds MPEG streams byte by byte and checks what a scan of them reports. Small builders make
 * frames, junk and tags, Join strings them together, and Scan puts the result into a temporary
 * file and hands over its descriptor. A table pairs such streams with the expected counts, or with
 * nothing where no stream may be found. Further tests cover another MPEG version, the sentence
 * about damage and the descriptor's position.
 */
#include "cli/files/mpeg_stream_facts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codec/frame_header.h"
#include "codec/header_frame.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t k128Kbps = 9;  // MPEG-1 Layer III bit-rate indices
constexpr int32_t k192Kbps = 11;

// The other fields keep their defaults, which the tests rely on to mean MPEG-1 Layer III at 44100
// Hz. At 128 kbit/s such a frame takes 417 bytes: 144 x 128000 / 44100, rounded down.
codec::FrameHeader Mpeg1Header(int32_t bitRateIndex) {
    codec::FrameHeader header;
    header.bitRateIndex = bitRateIndex;
    header.channelMode = codec::ChannelMode::kJointStereo;
    return header;
}

// A frame of zeros behind its header; free format takes `freeByteCount`.
Bytes Frame(const codec::FrameHeader& header, int32_t freeByteCount = 0) {
    // Bit-rate index 0 means free format, where the header gives no length, so the caller must
    // pass one that has room for at least the header.
    Bytes frame(static_cast<size_t>(header.bitRateIndex == 0 ? freeByteCount : header.FrameByteCount()), 0);
    const auto encoded = header.Encode();
    std::memcpy(frame.data(), encoded.data(), encoded.size());
    return frame;
}

Bytes Frames(int count, int32_t bitRateIndex = k128Kbps) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        const Bytes frame = Frame(Mpeg1Header(bitRateIndex));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// Bytes that hold no sync byte, so no frame can start in them.
Bytes Junk(size_t byteCount) {
    Bytes junk(byteCount);
    // The values run from 0x21 to 0xF0 (0x21 + 0xCF), so 0xFF, the first byte of a sync, cannot
    // come up.
    for (size_t i = 0; i < byteCount; ++i) junk[i] = static_cast<uint8_t>(0x21 + i * 37 % 0xD0);
    return junk;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A tag of 200 bytes after its header (the size as four 7-bit groups: 1 x 128 + 72).
Bytes Id3v2Tag(uint8_t majorVersion, uint8_t flags, bool withFooter) {
    const Bytes header = {'I', 'D', '3', majorVersion, 0, flags, 0, 0, 1, 72};
    Bytes footer = header;
    // A footer repeats the header with its three letters reversed. The tag's size counts neither
    // of the two.
    std::memcpy(footer.data(), "3DI", 3);
    return Join({header, Bytes(200, 0), withFooter ? footer : Bytes()});
}

Bytes InfoHeaderFrame() {
    const auto layout = codec::PlanHeaderFrame(44100, codec::ChannelMode::kJointStereo, 128000);
    return layout ? codec::BuildHeaderFrame(*layout) : Bytes();
}

Bytes VbriHeaderFrame() {
    Bytes frame = Frame(Mpeg1Header(k128Kbps));
    // The mark stands 32 bytes after the 4-byte frame header. The count is given because the text
    // holds a zero byte, at which a string copy would stop.
    std::memcpy(frame.data() + 36, "VBRI\0\1", 6);
    return frame;
}

// A false sync in junk: a header whose frame length later holds one more like it, and then junk again.
Bytes JunkWithOneConfirmingHeader() {
    Bytes junk = Junk(1500);
    const auto header = Mpeg1Header(k128Kbps).Encode();
    std::memcpy(junk.data() + 100, header.data(), header.size());
    // The headers stand at 100 and 517. A third would be due at 934, where there is junk again, so
    // the chain breaks after one confirmation.
    std::memcpy(junk.data() + 100 + Mpeg1Header(k128Kbps).FrameByteCount(), header.data(), header.size());
    return junk;
}

// The length of 300 bytes shows only in the distance from one header to the next. The table
// expects such a stream to be recognised but its frames not counted.
Bytes FreeFormatFrames() {
    codec::FrameHeader header = Mpeg1Header(0);
    return Join({Frame(header, 300), Frame(header, 300), Frame(header, 300)});
}

// The average is (2 x 128 + 2 x 192) / 4 = 160 kbit/s, which the table expects together with the
// variable flag.
Bytes MixedBitRates() { return Join({Frames(2, k128Kbps), Frames(2, k192Kbps)}); }

Bytes ApeTagAtTheEnd() {
    Bytes footer(32, 0);
    std::memcpy(footer.data(), "APETAGEX", 8);
    footer[12] = 32;  // the tag's size: the footer alone
    return footer;
}

// An ID3v1 tag is the last 128 bytes of a file, so in a stream with both tags the APE tag goes
// before it.
Bytes Id3v1Tag() {
    Bytes tag(128, 0);
    std::memcpy(tag.data(), "TAG", 3);
    return tag;
}

std::optional<cli::MpegStreamFacts> Scan(const Bytes& bytes) {
    std::FILE* file = std::tmpfile();
    if (!file) return std::nullopt;
    // An empty vector may give a null pointer, so nothing is written then and the file stays
    // empty.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    // The scan reads through the descriptor and would not see bytes still in the stream's buffer.
    // The descriptor now stands at the end of the file, so the scan has to start from offset 0 by
    // itself.
    std::fflush(file);
    auto facts = cli::ScanMpegStream(fileno(file));
    std::fclose(file);
    return facts;
}

// The defaults describe an undamaged stream at a constant 128 kbit/s. The table fills the fields
// by position, so their order must not change: Expected{9, 0, true} is nine frames, nothing
// skipped, cut short.
struct Expected {
    int64_t audioFrameCount = 0;
    int64_t skippedByteCount = 0;
    bool truncated = false;
    int32_t bitRateKbps = 128;
    bool variableBitRate = false;
    bool freeFormat = false;
};

struct ScanCase {
    const char* name;
    // A function, so a row's bytes are built only when the row is run.
    std::function<Bytes()> bytes;
    std::optional<Expected> expected;  // nothing: no stream found
};

TEST(MpegStreamScan, WalksTheFramesAsTheDecoderFindsThem) {
    const ScanCase cases[] = {
        {"whole frames", [] { return Frames(10); }, Expected{10}},
        {"an ID3v2.4 tag with its footer",
         [] {
             return Join({Id3v2Tag(4, 0x10, true), Frames(10)});
         },
         Expected{10}},
        // The flag alone counts no footer: the audio starts right after the tag.
        {"an ID3v2.4 tag whose footer flag has no footer",
         [] {
             // Ten bytes skipped for a footer that is not there would land inside the first frame,
             // and that frame would be lost from the count.
             return Join({Id3v2Tag(4, 0x10, false), Frames(10)});
         },
         Expected{10}},
        {"an ID3v2.3 tag with the footer bit set",
         [] {
             // The bit stands for a footer only from version 2.4 on, so here it must not move the
             // start of the audio.
             return Join({Id3v2Tag(3, 0x10, false), Frames(10)});
         },
         Expected{10}},
        {"junk before the first frame",
         [] {
             // Bytes before the first frame are not counted as skipped: the row expects 0, not
             // 500.
             return Join({Junk(500), Frames(10)});
         },
         Expected{10}},
        // One confirming header is not enough after junk: two frames must follow.
        {"a false sync in the junk before the first frame",
         [] {
             return Join({JunkWithOneConfirmingHeader(), Frames(10)});
         },
         Expected{10}},
        {"junk and then only two frames",
         [] {
             // The first frame has just one after it, which is too few once junk came before.
             return Join({Junk(300), Frames(2)});
         },
         std::nullopt},
        {"damage between frames",
         [] {
             // The same kind of junk counts as damage here, all 100 bytes, because frames follow
             // it.
             return Join({Frames(5), Junk(100), Frames(5)});
         },
         Expected{10, 100}},
        {"trailing junk is no damage",
         [] {
             return Join({Frames(10), Junk(700)});
         },
         Expected{10}},
        {"a last frame cut short",
         [] {
             Bytes bytes = Frames(10);
             // Leaves 317 of the last frame's 417 bytes. The frame is then not counted, only
             // reported as truncated.
             bytes.erase(bytes.end() - 100, bytes.end());
             return bytes;
         },
         Expected{9, 0, true}},
        {"an Info header frame is no audio",
         [] {
             return Join({InfoHeaderFrame(), Frames(10)});
         },
         Expected{10}},
        {"a VBRI header frame is no audio",
         [] {
             return Join({VbriHeaderFrame(), Frames(10)});
         },
         Expected{10}},
        {"frames of two bit rates", MixedBitRates, Expected{4, 0, false, 160, true}},
        {"free format", FreeFormatFrames, Expected{0, 0, false, 0, false, true}},
        {"tags after the audio",
         [] {
             return Join({Frames(10), ApeTagAtTheEnd(), Id3v1Tag()});
         },
         Expected{10}},
        {"an APE footer whose size covers nothing",
         [] {
             Bytes footer = ApeTagAtTheEnd();
             // A size of 0 is smaller than the footer itself. A search for tags that steps back by
             // this size would not move, yet the scan must end and still count ten frames.
             footer[12] = 0;
             return Join({Frames(10), footer});
         },
         Expected{10}},
        {"no frame at all", [] { return Junk(5000); }, std::nullopt},
        {"an empty file", [] { return Bytes(); }, std::nullopt},
    };
    for (const ScanCase& scanCase : cases) {
        SCOPED_TRACE(scanCase.name);
        const auto facts = Scan(scanCase.bytes());
        // Ends the test on a mismatch, so past the next line both sides hold a value and may be
        // dereferenced.
        ASSERT_EQ(facts.has_value(), scanCase.expected.has_value());
        if (!facts) continue;
        const Expected& expected = *scanCase.expected;
        // The first five facts are the same for every stream in the table, as their headers come
        // from the same settings.
        EXPECT_EQ(facts->version, "MPEG-1");
        EXPECT_EQ(facts->layer, 3);
        EXPECT_EQ(facts->sampleRate, 44100);
        EXPECT_EQ(facts->channelCount, 2);
        EXPECT_EQ(facts->channelMode, "joint stereo");
        EXPECT_EQ(facts->freeFormat, expected.freeFormat);
        EXPECT_EQ(facts->audioFrameCount, expected.audioFrameCount);
        EXPECT_EQ(facts->skippedByteCount, expected.skippedByteCount);
        EXPECT_EQ(facts->truncated, expected.truncated);
        EXPECT_EQ(facts->bitRateKbps, expected.bitRateKbps);
        EXPECT_EQ(facts->variableBitRate, expected.variableBitRate);
    }
}

TEST(MpegStreamScan, NamesTheFirstFramesFormat) {
    codec::FrameHeader header;
    header.version = codec::MpegVersion::kMpeg2;
    // Both indices are read by version: in MPEG-1 the same two would mean 112 kbit/s and 32 kHz.
    header.bitRateIndex = 8;     // 64 kbit/s
    header.sampleRateIndex = 2;  // 16 kHz
    header.channelMode = codec::ChannelMode::kMono;
    const Bytes frame = Frame(header);
    // The stream starts with a frame at offset 0. Each takes 288 bytes: 72 x 64000 / 16000.
    const auto facts = Scan(Join({frame, frame, frame}));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->version, "MPEG-2");
    EXPECT_EQ(facts->sampleRate, 16000);
    EXPECT_EQ(facts->channelCount, 1);
    EXPECT_EQ(facts->channelMode, "mono");
    EXPECT_EQ(facts->bitRateKbps, 64);
    EXPECT_EQ(facts->audioFrameCount, 3);
}

TEST(MpegStreamScan, DamageIsOneSentence) {
    cli::MpegStreamFacts facts;
    EXPECT_EQ(facts.Damage(), "");
    facts.skippedByteCount = 12;
    facts.truncated = true;
    EXPECT_EQ(facts.Damage(),
              "damaged (12 bytes between frames are no audio), truncated (the last frame is cut short)");
    // With the skipped bytes gone, their part and the comma must go too.
    facts.skippedByteCount = 0;
    EXPECT_EQ(facts.Damage(), "truncated (the last frame is cut short)");
}

#ifndef _WIN32
// The import walks the file on a thread of its own while the reader reads it through the same descriptor.
TEST(MpegStreamScan, LeavesTheDescriptorsPositionAlone) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Junk in the middle makes the scan search for the next frame as well as step from one to
    // another.
    const Bytes bytes = Join({Frames(20), Junk(700), Frames(20)});
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    const int descriptor = fileno(file);
    // The start, the second frame and the end of the file. The count must be 40 from each, so the
    // scan may not begin at the current position.
    for (const off_t position : {off_t(0), off_t(417), off_t(bytes.size())}) {
        ASSERT_EQ(lseek(descriptor, position, SEEK_SET), position);
        const auto facts = cli::ScanMpegStream(descriptor);
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->audioFrameCount, 40);
        // A move by 0 from the current position only reports it.
        EXPECT_EQ(lseek(descriptor, 0, SEEK_CUR), position);
    }
    std::fclose(file);
}
#endif

}  // namespace
