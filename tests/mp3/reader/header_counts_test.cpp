// The counts of a VBR header frame are believed as far as the file can hold them, at every sample rate: lame's
// files, their header frame patched at test time, announce the frames they deliver, or are measured as the same
// file without its header frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "codec/frame_header.h"
#include "reader_session.h"
#include "tests/support/generated_audio.h"

namespace {

using testaudio::TempDir;
using testreader::MadeFile;
using testreader::ReaderSession;

// Takes MP3 files whose first frame is a Xing, Info or VBRI header, rewrites the header's counts
// or cuts the file, and checks how many frames the reader announces and how many it delivers.
// Describe finds the tag and builds a Source, the patch tables edit copies of its bytes, and
// CheckPatches opens each copy with and without the gapless request. Its baselines are the file as
// made and the same file without its header frame. The last test puts a length record beside
// arbitrary counts and expects the record's length.
constexpr const char* kGaplessImportKey = "Harwendale MP3 Gapless Import";

// Reads four bytes, which the caller must know to be there. Widening to uint32_t before the shift
// keeps a first byte of 0x80 or more out of an int's sign bit.
uint32_t GetBigEndian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Fills from the last byte backwards, low bits first: the value 1 in 2 bytes gives 00 01. Bits
// that do not fit into byteCount bytes are dropped.
void PutBigEndian(uint8_t* bytes, uint32_t value, int byteCount = 4) {
    for (int i = byteCount - 1; i >= 0; --i, value >>= 8) bytes[i] = static_cast<uint8_t>(value);
}

// Sets the request before Open, which is when it has to be in the list. The result is left in
// openResult, since some patches expect a refusal.
ReaderSession Open(const std::vector<uint8_t>& bytes, bool gapless = false) {
    ReaderSession session;
    if (gapless) {
        const AttributeValue request = MakeIntegerAttribute(1);
        session.attributes->SetValue(kGaplessImportKey, &request, 0);
    }
    session.Open(bytes);
    return session;
}

// Reads the session through ReadAll, so it uses up the audio. Callers assert a successful Open
// first, as the division needs a channel count.
int64_t DeliveredFrameCount(ReaderSession& session) {
    return static_cast<int64_t>(session.ReadAll().size()) / session.Channels();
}

// A file whose first frame is a header frame, as a tool made it.
struct Source {
    std::string name;
    std::vector<uint8_t> bytes;
    codec::FrameHeader header;
    // Also the offset of the first audio frame, since the header frame starts at byte 0.
    int32_t headerFrameByteCount = 0;
    size_t tagOffset = 0;  // of "Xing"/"Info" or "VBRI" in the file
    bool vbri = false;

    // Reads the unpatched bytes, so a patch can derive its value from the original count after it
    // has begun to edit its copy.
    uint32_t Field(size_t offset) const { return GetBigEndian(bytes.data() + tagOffset + offset); }
    std::vector<uint8_t> WithoutHeaderFrame() const {
        return std::vector<uint8_t>(bytes.begin() + headerFrameByteCount, bytes.end());
    }
};

// Expects the header frame at byte 0; an ID3v2 tag in front is not skipped. Returns nothing if
// there is no frame header or no known tag in the frame.
std::optional<Source> Describe(std::string name, std::vector<uint8_t> bytes) {
    const auto header = codec::ParseFrameHeader(bytes.data(), bytes.size());
    if (!header) return std::nullopt;
    // The vector is moved into the source, so the checks below must read source.bytes and not the
    // emptied parameter.
    Source source{std::move(name), std::move(bytes), *header, header->FrameByteCount()};
    // A Xing or Info tag follows the side info, whose length depends on MPEG version and channels:
    // without a CRC it ends at byte 36 for MPEG-1 stereo and at 21 for mono. A VBRI tag sits at
    // byte 36 whatever the format.
    const size_t xing = static_cast<size_t>(header->SideInfoEndOffset());
    if (std::memcmp(source.bytes.data() + xing, "Xing", 4) == 0 ||
        std::memcmp(source.bytes.data() + xing, "Info", 4) == 0) {
        source.tagOffset = xing;
    } else if (std::memcmp(source.bytes.data() + 36, "VBRI", 4) == 0) {
        source.tagOffset = 36;
        source.vbri = true;
    } else {
        return std::nullopt;
    }
    return source;
}

// Xing fields from the tag: flags at 4, then the frames at 8 and the bytes at 12 as lame writes them (flags 15).
constexpr size_t kXingFlags = 4, kXingFrames = 8, kXingBytes = 12;
// VBRI fields from the tag.
constexpr size_t kVbriBytes = 10, kVbriFrames = 14;

// One change to a file and what the reader must make of it. apply gets the untouched source and
// the copy it is to edit.
struct Patch {
    std::string what;
    std::function<void(const Source&, std::vector<uint8_t>&)> apply;
    // kTheCount: the announced length follows the count in the header. kAsWithoutTheHeader: the
    // count is ignored and the length is that of the file without its header frame. kNoAudio: Open
    // refuses the file.
    enum class Expect { kTheCount, kAsWithoutTheHeader, kNoAudio } expect;
};

std::vector<Patch> XingPatches() {
    using Expect = Patch::Expect;
    // The value is computed when the patch is applied, so one table serves each source file. The
    // lambda captures copies because it outlives this call.
    auto set = [](size_t field, std::function<uint32_t(const Source&)> value) {
        return [field, value](const Source& s, std::vector<uint8_t>& b) {
            PutBigEndian(b.data() + s.tagOffset + field, value(s));
        };
    };
    return {
        {"as made", [](const Source&, std::vector<uint8_t>&) {}, Expect::kTheCount},
        {"frame count 0", set(kXingFrames, [](const Source&) { return 0u; }), Expect::kAsWithoutTheHeader},
        {"frame count 0xFFFFFFFF", set(kXingFrames, [](const Source&) { return 0xFFFFFFFFu; }),
         Expect::kAsWithoutTheHeader},
        {"ten times the frames", set(kXingFrames, [](const Source& s) { return s.Field(kXingFrames) * 10; }),
         Expect::kAsWithoutTheHeader},
        // The header's byte count may be that of a longer file this one was cut from.
        {"ten times the frames and the bytes",
         [](const Source& s, std::vector<uint8_t>& b) {
             // Both grow by the same factor, so the average frame size they imply stays plausible,
             // unlike in the row above, where the frames alone grow.
             PutBigEndian(b.data() + s.tagOffset + kXingFrames, s.Field(kXingFrames) * 10);
             PutBigEndian(b.data() + s.tagOffset + kXingBytes, s.Field(kXingBytes) * 10);
         },
         Expect::kTheCount},
        {"byte count 0", set(kXingBytes, [](const Source&) { return 0u; }), Expect::kTheCount},
        {"only a byte count, of 0",
         [](const Source& s, std::vector<uint8_t>& b) {
             // Flags of 2 announce the byte count alone. Xing fields are packed, so without a
             // frame count the byte count moves up to offset 8, and that is why the zero goes to
             // the frames' usual place.
             PutBigEndian(b.data() + s.tagOffset + kXingFlags, 2);
             PutBigEndian(b.data() + s.tagOffset + kXingFrames, 0);
         },
         Expect::kAsWithoutTheHeader},
        {"cut to a third", [](const Source&, std::vector<uint8_t>& b) { b.resize(b.size() / 3); }, Expect::kTheCount},
        {"only the header frame", [](const Source& s, std::vector<uint8_t>& b) { b.resize(s.headerFrameByteCount); },
         Expect::kNoAudio},
        {"only the header frame and an ID3v1 tag",
         [](const Source& s, std::vector<uint8_t>& b) {
             // Cuts off all audio, then adds the 128 bytes of an ID3v1 tag, which must not be
             // taken for audio.
             b.resize(s.headerFrameByteCount);
             std::vector<uint8_t> tag(128, 0);
             std::memcpy(tag.data(), "TAG", 3);
             b.insert(b.end(), tag.begin(), tag.end());
         },
         Expect::kNoAudio},
    };
}

std::vector<Patch> VbriPatches() {
    using Expect = Patch::Expect;
    // Fixed values are enough here, as no VBRI patch depends on the source's own counts.
    auto set = [](size_t field, uint32_t value) {
        return [field, value](const Source& s, std::vector<uint8_t>& b) {
            PutBigEndian(b.data() + s.tagOffset + field, value);
        };
    };
    return {
        {"frame count 0", set(kVbriFrames, 0), Expect::kAsWithoutTheHeader},
        {"frame count 0xFFFFFFFF", set(kVbriFrames, 0xFFFFFFFFu), Expect::kAsWithoutTheHeader},
        {"byte count 0", set(kVbriBytes, 0), Expect::kTheCount},
        {"only the header frame", [](const Source& s, std::vector<uint8_t>& b) { b.resize(s.headerFrameByteCount); },
         Expect::kNoAudio},
    };
}

// lame's header frame made a VBRI frame as Fraunhofer's encoder writes it: no Xing tag, the VBRI header at
// byte 36 counting the stream's bytes and its frames, the header frame among them; no table.
std::vector<uint8_t> AsVbri(const Source& xing) {
    std::vector<uint8_t> bytes = xing.bytes;
    // The Xing count leaves out the header frame and the VBRI count takes it in, hence the added
    // 1: 100 becomes 101.
    const uint32_t byteCount = xing.Field(kXingBytes), frameCount = xing.Field(kXingFrames) + 1;
    // Wipes the Xing tag so that the reader cannot find it. This has to come before the VBRI tag
    // is written, because byte 36 lies within the cleared range.
    std::fill(bytes.begin() + xing.header.SideInfoEndOffset(), bytes.begin() + xing.headerFrameByteCount, 0);
    uint8_t* tag = bytes.data() + 36;
    std::memcpy(tag, "VBRI", 4);
    PutBigEndian(tag + 4, 1, 2);
    PutBigEndian(tag + kVbriBytes, byteCount);
    PutBigEndian(tag + kVbriFrames, frameCount);
    PutBigEndian(tag + 20, 1, 2);  // table scale
    PutBigEndian(tag + 22, 1, 2);  // bytes per entry
    return bytes;
}

std::string Khz(int32_t rate) {
    char khz[16];
    // Prints the rate as lame's --resample takes it: 44100 becomes "44.1" and 16000 becomes "16".
    std::snprintf(khz, sizeof khz, "%g", rate / 1000.0);
    return khz;
}

// An ASSERT that fails here leaves this function only; the calling test goes on with its next
// file.
void CheckPatches(const Source& source, const std::vector<Patch>& patches) {
    ReaderSession plain = Open(source.bytes);
    ASSERT_EQ(plain.openResult, 0);
    const int64_t decodedFrameCount = DeliveredFrameCount(plain);
    ReaderSession headerless = Open(source.WithoutHeaderFrame());
    ASSERT_EQ(headerless.openResult, 0);
    const int64_t spf = source.header.SamplesPerFrame();
    // The baseline below holds for both files only if the header frame yields no samples of its
    // own.
    ASSERT_EQ(DeliveredFrameCount(headerless), decodedFrameCount) << "the header frame is no audio";
    for (const Patch& patch : patches) {
        SCOPED_TRACE(patch.what);
        // Each patch starts from a fresh copy, so changes do not add up from row to row.
        std::vector<uint8_t> bytes = source.bytes;
        patch.apply(source, bytes);
        for (const bool gapless : {false, true}) {
            SCOPED_TRACE(gapless ? "gapless" : "as decoded");
            ReaderSession session = Open(bytes, gapless);
            if (patch.expect == Patch::Expect::kNoAudio) {
                EXPECT_EQ(session.openResult, 1);
                // A refused file must not leave a frame count in the host's list.
                EXPECT_FALSE(session.attributes->Has("MediaFrameCount"));
                continue;
            }
            ASSERT_EQ(session.openResult, 0);
            const int64_t announced = session.FrameCount();
            const int64_t delivered = DeliveredFrameCount(session);
            // Read back from the patched copy, so it is the count the reader saw: ten times the
            // original in the scaled rows, the original in the file cut to a third.
            const uint32_t count =
                GetBigEndian(bytes.data() + source.tagOffset + (source.vbri ? kVbriFrames : kXingFrames));
            if (patch.expect == Patch::Expect::kAsWithoutTheHeader) {
                EXPECT_EQ(announced, headerless.FrameCount());
                EXPECT_EQ(delivered, decodedFrameCount);
            } else if (source.vbri) {
                // The count takes in the header frame, whose samples are left out, and goes through milliseconds.
                EXPECT_NEAR(static_cast<double>(announced), static_cast<double>(count * spf),
                            source.header.SampleRate() / 1000.0 + 1);
                // The samples read do not follow the header: they are those of the unpatched file,
                // whatever length was announced.
                EXPECT_EQ(delivered, decodedFrameCount);
            } else if (patch.what == "as made") {
                // The header of an untouched file must agree with its audio in both modes. A
                // gapless import is trimmed by the LAME tag, so count * spf holds only for the
                // plain one.
                EXPECT_EQ(announced, delivered);
                if (!gapless) {
                    EXPECT_EQ(announced, int64_t{count} * spf);
                }
            } else if (!gapless) {
                // The announced length follows the count even where less audio is there, as in a
                // file that was cut, so the delivered frames have an upper bound only. With the
                // gapless request these rows check just that the file opens.
                EXPECT_EQ(announced, int64_t{count} * spf);
                EXPECT_LE(delivered, decodedFrameCount);
            }
        }
    }
}

TEST(HeaderCountsTest, LameFilesAtEveryRateAnnounceWhatTheirBytesCanHold) {
    TempDir dir;
    // The rates cover frames of 1152 samples (44100 Hz) and of 576 (the lower ones).
    for (const int32_t rate : {8000, 11025, 12000, 16000, 22050, 44100}) {
        for (const std::string mode : {"-V 5", "--cbr -b 64"}) {
            for (const int32_t channels : {1, 2}) {
                const std::string name = "lame " + mode + " " + std::to_string(rate) + "/" + std::to_string(channels);
                SCOPED_TRACE(name);
                const MadeFile made =
                    testreader::MakeWithTool(dir, "made.mp3", rate, channels, rate * 2,
                                             "lame --quiet --resample " + Khz(rate) + " " + mode + " %in %out");
                const auto source = Describe(name, made.bytes);
                ASSERT_TRUE(source) << "no header frame";
                // Makes sure that lame kept the requested rate, or the case would test another one
                // than its name says.
                ASSERT_EQ(source->header.SampleRate(), rate);
                CheckPatches(*source, XingPatches());
                // One VBRI variant per rate is enough. In a mono file the side info ends well
                // before byte 36, so the new tag does not touch it.
                if (mode == "-V 5" && channels == 1) {
                    const auto vbri = Describe(name + " as VBRI", AsVbri(*source));
                    ASSERT_TRUE(vbri && vbri->vbri);
                    CheckPatches(*vbri, VbriPatches());
                }
            }
        }
    }
}

TEST(HeaderCountsTest, FraunhoferVbriFilesAnnounceWhatTheirBytesCanHold) {
    for (const char* name : {"lazka_stereo_44k_fhg_1.5_vbr_m3.mp3", "lazka_mono_16k_fhg_1.5_vbr_m3.mp3"}) {
        SCOPED_TRACE(name);
        const auto source =
            Describe(name, testaudio::ReadFileBytes((std::filesystem::path(MP3_CORPUS_DIR) / "files" / name).string()));
        // These files come from the corpus, so their VBRI layout is the encoder's own and not the
        // one AsVbri builds.
        ASSERT_TRUE(source && source->vbri);
        CheckPatches(*source, VbriPatches());
    }
}

// The length info record of this module's files decides whatever the counts of the tag beside it say.
TEST(HeaderCountsTest, TheLengthRecordWinsOverAnyCount) {
    TempDir dir;
    // lame's -t leaves out its tag frame, so the header frame added below is the only one.
    const MadeFile made = testreader::MakeWithTool(dir, "audio.mp3", 8000, 1, 8000, "lame --quiet -t -b 32 %in %out");
    for (const uint32_t infoFrameCount : {0u, 0xFFFFFFFFu, 1000000u}) {
        SCOPED_TRACE(infoFrameCount);
        // The recorded length, 7000, differs from the tone's 8000 frames and from each of the
        // counts, so a reader that uses any other source gives a different number.
        ReaderSession session(testaudio::WithHeaderFrame(made.bytes, 0x400, 7000, infoFrameCount));
        ASSERT_EQ(session.openResult, 0);
        EXPECT_EQ(session.FrameCount(), 7000);
        EXPECT_EQ(DeliveredFrameCount(session), 7000);
    }
}

}  // namespace
