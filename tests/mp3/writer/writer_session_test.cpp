/*
 * Exercises the MP3 writer through its host-facing calls, Open, Write and Close, and checks both
 * the return values and the bytes left in the stream. The tests go from accepted and refused
 * settings, through sample delivery and the finished file, to misuse, stream faults and the
 * message for a refused surround export. Open and Close answer 0 for success and 1 for failure,
 * while Write answers the frames taken or -1. Stream reference counts show whether a session still
 * holds its stream. The fault test first records a clean run, then repeats it with one stream call
 * broken at a time and compares.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "apphost/faulty_stream.h"
#include "apphost/host_context.h"
#include "apphost/message_receiver.h"
#include "codec/frame_header.h"
#include "codec/lame_tag.h"
#include "codec/length_info_record.h"
#include "codec/vbr_header.h"
#include "mp3/mp3_file_handler.h"
#include "tests/support/mpg123_decode.h"
#include "tests/support/test_signal.h"
#include "tests/support/writer_harness.h"

namespace {

using harness::ExportSettings;

std::optional<codec::FrameHeader> FirstFrame(const std::vector<uint8_t>& bytes) {
    return codec::ParseFrameHeader(bytes.data(), bytes.size());
}

// Offset just past the last whole frame of a stream that starts with a frame.
size_t FramesEnd(const std::vector<uint8_t>& bytes) {
    size_t offset = 0;
    while (auto header = codec::ParseFrameHeader(bytes.data() + offset, bytes.size() - offset)) {
        // A frame length of 0 would keep the loop at the same offset forever, and a frame cut off
        // by the end is not whole, so both stop the walk. An ID3v1 tag stops it as well, because
        // the letters TAG are no frame sync. The result is then the offset at which the tag
        // begins.
        if (header->FrameByteCount() == 0 || offset + header->FrameByteCount() > bytes.size()) break;
        offset += static_cast<size_t>(header->FrameByteCount());
    }
    return offset;
}

// A stream that logs where each write lands, under a fault-injecting wrapper.
class RecordingStream final : public apphost::HostObject<IHostStream> {
public:
    struct WriteRecord {
        int64_t position;
        int32_t byteCount;
    };
    explicit RecordingStream(RefPtr<IHostStream> inner) : HostObject(kIUnknownBaseId), inner_(std::move(inner)) {}
    tresult Read(void* b, int32_t n, int32_t* r) override { return inner_->Read(b, n, r); }
    tresult Write(const void* b, int32_t n, int32_t* w) override {
        // The position must be read before the write moves it.
        int64_t position = 0;
        inner_->Tell(&position);
        // A local count is used because the caller may pass a null w, and the record needs the
        // number either way.
        int32_t written = 0;
        const tresult result = inner_->Write(b, n, &written);
        if (w) *w = written;
        // Logs the bytes that really went through, not the number asked for, and does so for a
        // failed write too. Adding position and byteCount thus gives the true end of the write.
        writes_.push_back({position, written});
        return result;
    }
    tresult Seek(int64_t o, int32_t origin, int64_t* p) override { return inner_->Seek(o, origin, p); }
    tresult Tell(int64_t* p) override { return inner_->Tell(p); }
    const std::vector<WriteRecord>& Writes() const { return writes_; }

private:
    RefPtr<IHostStream> inner_;
    std::vector<WriteRecord> writes_;
};

// Opens one writer per case and checks the answer, the surround flag, the stream's reference count
// and, for accepted settings, the sample rate in the encoded header. Wrongly typed values cannot
// be expressed in ExportSettings, so those cases go through a tweak that alters the finished
// attribute list.
TEST(WriterOpenTest, ReadsTheExportSettingsAndRefusesWhatTheEncoderCannotDo) {
    using Tweak = std::function<void(apphost::AttributeList&)>;
    struct Case {
        // Shown by SCOPED_TRACE when a check in the loop fails.
        const char* what;
        ExportSettings settings;
        Tweak tweak;
        bool opens;
        // 1 where the refusal must be reported as a surround one. That holds for three and six
        // channels, but not for none.
        int32_t surroundFlag;
        // Left at 0 in refused cases, where it is never looked at.
        int32_t encodedRate;  // of the opened stream
    };
    auto setValue = [](const char* key, AttributeValue value) {
        // The key and value are captured by copy, since the returned function runs long after
        // setValue has ended.
        return [key, value](apphost::AttributeList& list) { list.SetValue(key, &value, 0); };
    };
    ExportSettings noRate;
    // A default ExportSettings has a value here. Resetting it leaves the setting out, which is a
    // different case from a rate of 0.
    noRate.sampleRate.reset();
    ExportSettings noBitRate;
    noBitRate.bitRate.reset();
    ExportSettings six;
    six.channelCount = 6;
    ExportSettings three;
    three.channelCount = 3;
    ExportSettings none;
    none.channelCount = 0;
    ExportSettings monoTooLow;
    monoTooLow.channelCount = 1;
    // One bit per second under the limit for mono. In stereo even 8000 itself is refused, as the
    // next settings show.
    monoTooLow.bitRate = 7999.0;
    ExportSettings stereoTooLow;
    stereoTooLow.bitRate = 8000.0;
    ExportSettings at48k;
    at48k.sampleRate = 48000.0;
    // Copies of the 48 kHz settings that differ only in the quality flag, so a changed output rate
    // can come from nothing else. Exactly 1 brings the rate down to 44100, while 2 leaves it at
    // 48000.
    ExportSettings at48kHigh = at48k;
    at48kHigh.highQuality = 1;
    ExportSettings at48kFlag2 = at48k;
    at48kFlag2.highQuality = 2;
    const Case cases[] = {
        {"defaults", {}, nullptr, true, 0, 44100},
        {"no sample rate means 44100", noRate, nullptr, true, 0, 44100},
        {"no bit rate means 0", noBitRate, nullptr, false, 0, 0},
        {"six channels", six, nullptr, false, 1, 0},
        {"three channels", three, nullptr, false, 1, 0},
        {"no channels", none, nullptr, false, 0, 0},
        {"mono below 8 kbit/s", monoTooLow, nullptr, false, 0, 0},
        {"stereo at 8 kbit/s", stereoTooLow, nullptr, false, 0, 0},
        {"channels as a float count as 0", {}, setValue("AudioChannels", MakeFloatAttribute(2.0)), false, 0, 0},
        {"bit rate as an integer counts as 0", {}, setValue("AudioBitRate", MakeIntegerAttribute(128000)), false, 0, 0},
        {"sample rate as an integer counts as 0",
         {},
         setValue("AudioSampleRate", MakeIntegerAttribute(44100)),
         false,
         0,
         0},
        {"offered rate kept", at48k, nullptr, true, 0, 48000},
        {"high quality takes the default rate", at48kHigh, nullptr, true, 0, 44100},
        {"high quality only when exactly 1", at48kFlag2, nullptr, true, 0, 48000},
        {"fractional rate truncated", {}, setValue("AudioSampleRate", MakeFloatAttribute(48000.9)), true, 0, 48000},
        {"high quality as a float counts as 0", at48k,
         setValue("Harwendale MP3 HighQuality Mode", MakeFloatAttribute(1.0)), true, 0, 48000},
        // The module's own keys: another type than theirs is a mistake, not a 0.
        {"encoding mode as a float",
         {},
         setValue("Harwendale MP3 Encoding Mode", MakeFloatAttribute(0.0)),
         false,
         0,
         0},
        {"encoding mode as text", {}, setValue("Harwendale MP3 Encoding Mode", MakeText8Attribute("1")), false, 0, 0},
        {"quality as an integer", {}, setValue("Harwendale MP3 VBR Quality", MakeIntegerAttribute(4)), false, 0, 0},
        {"threads as a float", {}, setValue("Harwendale MP3 Encoder Threads", MakeFloatAttribute(4.0)), false, 0, 0},
        {"threads as text", {}, setValue("Harwendale MP3 Encoder Threads", MakeText8Attribute("0")), false, 0, 0},
        {"threads as an integer",
         {},
         setValue("Harwendale MP3 Encoder Threads", MakeIntegerAttribute(1)),
         true,
         0,
         44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::HostFixture host;
        auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
        auto attributes = harness::MakeAttributes(c.settings);
        // Runs after the list is built, so it overwrites the value that the settings put there.
        // The nullptr in the table makes an empty function, which is skipped.
        if (c.tweak) c.tweak(*attributes.get());
        RefPtr<MP3FileWriter> writer = host.NewWriter();
        EXPECT_EQ(writer->Open(stream.get(), attributes.get()), c.opens ? 0 : 1);
        EXPECT_EQ(host.SurroundRefused(), c.surroundFlag == 1);
        // One reference is this test's own, and the second is the writer's. A refused Open must
        // leave no reference behind.
        EXPECT_EQ(stream->RefCount(), c.opens ? 2 : 1) << "held only by an open session";
        // Closing succeeds after a refused Open as well, since there is no session to finish.
        EXPECT_EQ(writer->Close(), 0);
        EXPECT_EQ(stream->RefCount(), 1);
        if (!c.opens) {
            // A refusal has to come before anything is written, so the host is left with an empty
            // file.
            EXPECT_TRUE(stream->Bytes().empty());
            continue;
        }
        // No samples were written, yet an accepted session still leaves a first frame, which is
        // enough to read the encoded rate.
        const auto header = FirstFrame(stream->Bytes());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->SampleRate(), c.encodedRate);
    }
}

TEST(WriterWriteTest, HowTheHostSplitsTheFramesDoesNotChangeTheFile) {
    struct Case {
        ExportSettings settings;
        int64_t frameCount;
    };
    ExportSettings mono;
    mono.channelCount = 1;
    mono.bitRate = 64000.0;
    ExportSettings resampled;
    resampled.sampleRate = 30000.0;
    resampled.bitRate = 48000.0;
    // None of the lengths is a multiple of 1152, so the end of each input leaves a partial frame
    // for Close to handle: 20011 is 17 frames and 427 samples over.
    const Case cases[] = {{{}, 20011}, {mono, 9001}, {resampled, 12007}};
    for (const Case& c : cases) {
        const int32_t channelCount = static_cast<int32_t>(*c.settings.channelCount);
        const std::vector<float> source =
            testsignal::Make(c.frameCount, channelCount, static_cast<int32_t>(*c.settings.sampleRate));
        harness::HostFixture host;
        // The reference bytes. Each of the splits below has to reproduce them exactly, not merely
        // decode to the same sound.
        const harness::Export whole = harness::ExportSamples(host, c.settings, source, 0);
        ASSERT_TRUE(whole.opened && whole.allWritesTaken);
        // One frame at a time, odd sizes, exactly one encoder block, more than the sample ring holds at once.
        for (const int64_t chunk : {1, 7, 1000, 1152, 2304, 5000, 9217}) {
            const harness::Export split = harness::ExportSamples(host, c.settings, source, chunk);
            EXPECT_TRUE(split.allWritesTaken) << chunk;
            EXPECT_EQ(split.bytes, whole.bytes) << "chunks of " << chunk;
        }
    }
}

// At a rate whose frames never start on a whole input sample within a few frames the writer cannot cut
// segments, so its own encoder runs on the host's thread.
TEST(WriterWriteTest, TheEncoderSeesOnlyWholeFramesBeforeTheEnd) {
    harness::HostFixture host;
    // One hertz off 44100 is enough to force the path described above.
    const std::vector<float> samples = testsignal::Make(2000, 2, 44101);
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    RefPtr<MP3FileWriter> writer = host.NewWriter();
    harness::ExportSettings settings;
    settings.sampleRate = 44101.0;
    ASSERT_EQ(writer->Open(stream.get(), harness::MakeAttributes(settings).get()), 0);
    // 1000 frames are fewer than the 1152 of one encoder frame, so they can only be stored.
    EXPECT_EQ(writer->Write(samples.data(), 1000), 1000);
    EXPECT_TRUE(stream->Bytes().empty()) << "less than one frame: the encoder was not called";
    // The offset counts samples, not frames: 1000 stereo frames are 2000 floats. The total of 2000
    // frames completes one encoder frame but not a second.
    EXPECT_EQ(writer->Write(samples.data() + 2000, 1000), 1000);
    // One call with one frame: the library still holds it back, so only the header frame came out.
    const auto header = FirstFrame(stream->Bytes());
    ASSERT_TRUE(header);
    // Equality shows two things at once: the header frame is written as soon as the encoder is
    // first called, and no audio frame has followed it yet.
    EXPECT_EQ(stream->Bytes().size(), static_cast<size_t>(header->FrameByteCount()));
    writer->Close();
}

// The encoding library aborts the process on a NaN; a host's buffer may hold anything.
TEST(WriterWriteTest, WildSampleValuesNeitherStopTheProcessNorBreakTheStream) {
    // Beside NaN and the infinities, the list has finite values far outside the nominal range of
    // -1 to 1, and 1e-40, which is too small for a normal float and is stored as a subnormal.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e30f,
                            -1e30f,
                            8.0f,
                            -8.0f,
                            1e-40f};
    for (const float value : values) {
        // In interleaved stereo a step of 7 hits the channels in turn, at samples 0, 7, 14 and so
        // on, with ordinary signal between them. A step of 1 replaces the whole signal.
        for (const size_t stride : {size_t{7}, size_t{1}}) {
            SCOPED_TRACE(std::to_string(value) + " every " + std::to_string(stride));
            std::vector<float> samples = testsignal::Make(5000, 2, 44100);
            for (size_t i = 0; i < samples.size(); i += stride) samples[i] = value;
            harness::HostFixture host;
            const harness::Export exported = harness::ExportSamples(host, {}, samples);
            ASSERT_TRUE(exported.opened);
            EXPECT_TRUE(exported.allWritesTaken);
            const harness::Import imported = harness::ImportBytes(host, exported.bytes);
            // The imported length equals the source's even for these inputs, so no sample was
            // dropped for its value.
            EXPECT_EQ(imported.samples.size(), samples.size());
            // A second, independent decoder guards against the module's own import accepting a
            // stream that others would reject.
            EXPECT_TRUE(testdecode::DecodeWithMpg123(exported.bytes).ok);
        }
    }
}

// Exports the same signal under four answers to the tag question and looks at both ends of the
// file: whether 128 bytes follow the last frame, and whether the header frame carries the flags,
// the delay and the true length.
TEST(WriterCloseTest, CompletesTheHeaderFrameAndAppendsTheTagOnlyWhenAsked) {
    struct Case {
        const char* what;
        std::optional<int64_t> addTag;
        bool tagged;
    };
    const Case cases[] = {
        {"asked", 1, true}, {"declined", 0, false}, {"not said", std::nullopt, false}, {"any other value", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::HostFixture host;
        ExportSettings settings;
        settings.addTag = c.addTag;
        settings.title = "Round Trip";
        const harness::Export exported = harness::ExportSamples(host, settings, testsignal::Make(30000, 2, 44100));
        ASSERT_TRUE(exported.opened);
        const std::vector<uint8_t>& bytes = exported.bytes;
        const size_t framesEnd = FramesEnd(bytes);
        if (c.tagged) {
            // An ID3v1 tag is always 128 bytes, so anything else after the frames fails here.
            ASSERT_EQ(bytes.size(), framesEnd + 128);
            EXPECT_EQ(std::memcmp(bytes.data() + framesEnd, "TAG", 3), 0);
            // The title field starts right after the three letters of the marker.
            EXPECT_EQ(std::memcmp(bytes.data() + framesEnd + 3, "Round Trip", 10), 0);
        } else {
            EXPECT_EQ(bytes.size(), framesEnd);
        }
        const auto header = FirstFrame(bytes);
        ASSERT_TRUE(header);
        // The info header sits in the first frame directly behind the side information, whose size
        // depends on the MPEG version and the channel count. The offset therefore comes from the
        // parsed header and not from a constant.
        const uint8_t* xing = bytes.data() + header->SideInfoEndOffset();
        // The flags follow the four-byte identifier, highest byte first. Widening each byte before
        // the shift keeps a high first byte from overflowing a signed int.
        const uint32_t flags = uint32_t{xing[4]} << 24 | uint32_t{xing[5]} << 16 | uint32_t{xing[6]} << 8 | xing[7];
        // The four bits are 1, 2, 4 and 8, so 15 means that all four optional fields are present.
        // The next line relies on the flags to find where those fields end.
        EXPECT_EQ(flags, 15u) << "frames, bytes, seek table and quality, as lame writes them";
        // The length record comes after two variable parts: the info header, whose size follows
        // from its flags, and the lame tag behind it.
        const uint8_t* record = xing + codec::XingTagByteCount(flags) + codec::kLameTagByteCount;
        const auto info = codec::ParseLengthInfoRecord(record, codec::kLengthInfoRecordByteCount);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->delayFrameCount, 1105);
        // The record keeps the exact source length. The frames alone could not tell it, since they
        // hold samples in steps of 1152 and 30000 is no multiple of that.
        EXPECT_EQ(info->lengthFrameCount, 30000u);
    }
}

// Walks one writer through its states: no session, open, closed, and opened again. Bad calls must
// return an error without changing the state, which the good calls after them prove.
TEST(WriterUseTest, CallsOutsideASessionAndBadArgumentsFailClearly) {
    harness::HostFixture host;
    const std::vector<float> samples = testsignal::Make(4000, 2, 44100);
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    auto attributes = harness::MakeAttributes({});
    RefPtr<MP3FileWriter> writer = host.NewWriter();

    EXPECT_EQ(writer->Write(samples.data(), 100), -1) << "before Open";
    EXPECT_EQ(writer->Close(), 0) << "without a session";
    EXPECT_TRUE(stream->Bytes().empty());
    // A null stream is refused even with valid attributes, and the next Open on the same writer
    // still succeeds.
    EXPECT_EQ(writer->Open(nullptr, attributes.get()), 1);

    ASSERT_EQ(writer->Open(stream.get(), attributes.get()), 0);
    auto other = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    EXPECT_EQ(writer->Open(other.get(), attributes.get()), 1) << "a second session while one is open";
    // The refused second Open must not take a reference to its stream, nor disturb the session
    // that is running on the first.
    EXPECT_EQ(other->RefCount(), 1);
    EXPECT_EQ(writer->Write(nullptr, 10), -1);
    EXPECT_EQ(writer->Write(samples.data(), -1), -1);
    // The most negative count is tried on its own because negating or multiplying it overflows an
    // int32_t.
    EXPECT_EQ(writer->Write(samples.data(), INT32_MIN), -1);
    EXPECT_EQ(writer->Write(samples.data(), 4000), 4000) << "the session survives bad calls";
    EXPECT_EQ(writer->Close(), 0);
    EXPECT_EQ(writer->Write(samples.data(), 100), -1) << "after Close";
    EXPECT_EQ(writer->Close(), 0);

    const auto decoded = testdecode::DecodeWithMpg123(stream->Bytes());
    EXPECT_TRUE(decoded.ok);
    const harness::Import imported = harness::ImportBytes(host, stream->Bytes());
    // Exactly the 4000 frames of the one good Write. The refused calls added nothing to the
    // length.
    EXPECT_EQ(imported.reportedFrameCount, 4000);

    // A closed writer opens a new session, and a tag of the earlier one stays out of it.
    ExportSettings tagged;
    tagged.addTag = 1;
    tagged.title = "First";
    auto first = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    // This session gets no samples at all, yet Close still completes a file of whole frames with
    // the tag behind them.
    ASSERT_EQ(writer->Open(first.get(), harness::MakeAttributes(tagged).get()), 0);
    EXPECT_EQ(writer->Close(), 0);
    auto second = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    // Reuses the untagged attributes from the start of the test, so a tag at the end of this file
    // could only be left over from the session before.
    ASSERT_EQ(writer->Open(second.get(), attributes.get()), 0);
    EXPECT_EQ(writer->Write(samples.data(), 4000), 4000);
    EXPECT_EQ(writer->Close(), 0);
    EXPECT_EQ(FramesEnd(first->Bytes()) + 128, first->Bytes().size());
    // No bytes may follow the last frame here, in contrast to the 128 of the first file.
    EXPECT_EQ(FramesEnd(second->Bytes()), second->Bytes().size());
}

// A host that writes on after it ended the stream with a Write of 0 frames: that call fails, the file stays whole.
TEST(WriterUseTest, FramesAfterTheEndAreRefusedAndTheFileStaysWhole) {
    harness::HostFixture host;
    // Both ways of encoding must treat the end alike, so the same calls run once on each.
    for (const double inputRate : {44100.0, 44101.0}) {  // encoded in segments, and on the host's thread
        SCOPED_TRACE(inputRate);
        const std::vector<float> samples = testsignal::Make(4000, 2, static_cast<int32_t>(inputRate));
        auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
        RefPtr<MP3FileWriter> writer = host.NewWriter();
        ASSERT_EQ(writer->Open(stream.get(),
                               harness::MakeAttributes(harness::EncodingSettings(inputRate, 2, 128000, 0)).get()),
                  0);
        EXPECT_EQ(writer->Write(samples.data(), 4000), 4000);
        // A null buffer is accepted when the count is 0, although with a positive count it is
        // refused. This call marks the end of the stream.
        EXPECT_EQ(writer->Write(nullptr, 0), 0);
        EXPECT_EQ(writer->Write(samples.data(), 100), -1) << "after the end";
        // Ending the stream a second time is harmless and still answers 0, even after the refused
        // Write.
        EXPECT_EQ(writer->Write(nullptr, 0), 0);
        // The refused frames are not counted as a failure of the session, so Close reports
        // success.
        EXPECT_EQ(writer->Close(), 0);
        EXPECT_EQ(harness::ImportBytes(host, stream->Bytes()).reportedFrameCount, 4000);
    }
}

TEST(WriterUseTest, ReleasingAnOpenWriterLetsGoOfTheEncoderAndTheStream) {
    harness::HostFixture host;
    const std::vector<float> samples = testsignal::Make(10000, 2, 44100);
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    ExportSettings settings;
    settings.addTag = 1;
    {
        RefPtr<MP3FileWriter> writer = host.NewWriter();
        ASSERT_EQ(writer->Open(stream.get(), harness::MakeAttributes(settings).get()), 0);
        ASSERT_EQ(writer->Write(samples.data(), 10000), 10000);
        EXPECT_EQ(stream->RefCount(), 2);
    }
    EXPECT_EQ(stream->RefCount(), 1);  // the sanitizer build checks the encoder's memory
}

// Every write and every seek of a session, failed or shortened in turn.
TEST(WriterFaultTest, AFailingStreamGivesAClearResultAndKeepsWhatWasWritten) {
    const std::vector<float> samples = testsignal::Make(24000, 2, 44100);
    // Eight chunks of 3000 make up the 24000 frames. The loop in run and the size of
    // writeCallsAtEachWrite depend on that same eight.
    constexpr int32_t kChunkFrameCount = 3000;
    ExportSettings settings;
    settings.addTag = 1;
    settings.title = "Faults";
    struct Run {
        std::vector<int32_t> writeResults;
        int32_t closeResult = -2;
        std::vector<uint8_t> bytes;
        std::vector<RecordingStream::WriteRecord> writes;
        // Running totals of stream writes, taken after each Write returned. They let the checks
        // below tell which Write a stream call fell into.
        int writeCallsAtEachWrite[8] = {};
        int seekCalls = 0;
        int writeCalls = 0;
    };
    enum class Fault { kNone, kFailWrite, kShortenWrite, kFailSeek };
    // Counts n from 1, as the loop below does. For kNone it is ignored.
    auto run = [&](Fault fault, int n) {
        Run r;
        harness::HostFixture host;
        auto memory = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
        // The calls pass from the writer through the fault injector to the recorder and then to
        // memory, so the log shows what got past the fault.
        auto recording = RefPtr<RecordingStream>::Adopt(new RecordingStream(RefPtr<IHostStream>::Retain(memory.get())));
        auto faulty = RefPtr<apphost::FaultyStream>::Adopt(
            new apphost::FaultyStream(RefPtr<IHostStream>::Retain(recording.get())));
        if (fault == Fault::kFailWrite) faulty->FailWrite(n);
        if (fault == Fault::kShortenWrite) faulty->ShortenWrite(n);
        if (fault == Fault::kFailSeek) faulty->FailSeek(n);
        RefPtr<MP3FileWriter> writer = host.NewWriter();
        EXPECT_EQ(writer->Open(faulty.get(), harness::MakeAttributes(settings).get()), 0);
        for (int chunk = 0; chunk < 8; ++chunk) {
            // Goes on after a failure on purpose, to see that the later calls are refused as well.
            r.writeResults.push_back(writer->Write(samples.data() + chunk * kChunkFrameCount * 2, kChunkFrameCount));
            r.writeCallsAtEachWrite[chunk] = faulty->WriteCalls();
        }
        r.closeResult = writer->Close();
        // The writer lets go of the stream in Close whether or not the session went well.
        EXPECT_EQ(faulty->RefCount(), 1) << "released at Close";
        r.bytes = memory->Bytes();
        r.writes = recording->Writes();
        r.seekCalls = faulty->SeekCalls();
        r.writeCalls = faulty->WriteCalls();
        return r;
    };

    const Run clean = run(Fault::kNone, 0);
    // The expectations for the faulty runs assume a clean run that took everything, so the test
    // stops here if it did not.
    for (int32_t result : clean.writeResults) ASSERT_EQ(result, kChunkFrameCount);
    ASSERT_EQ(clean.closeResult, 0);
    ASSERT_GE(clean.writes.size(), 4u);
    // The patch is the one write that does not land at the end; the tag is the last.
    size_t patchIndex = 0;
    // The highest offset written so far. With writes of 417 bytes at 0 and 418 at 417 it is 835,
    // so a following write at 0 is seen as the patch, while a tag at 835 is not.
    int64_t end = 0;
    for (size_t i = 0; i < clean.writes.size(); ++i) {
        if (clean.writes[i].position < end) patchIndex = i;
        end = std::max(end, clean.writes[i].position + clean.writes[i].byteCount);
    }
    // The first write starts at 0 with end still 0, so it never counts as the patch, and index 0
    // can stand for none found.
    ASSERT_GT(patchIndex, 0u);
    const auto& patch = clean.writes[patchIndex];
    // The audio ends where the last write before the patch ended. The patch itself lies further
    // forward, and the tag starts only after this point.
    const size_t audioEnd =
        static_cast<size_t>(clean.writes[patchIndex - 1].position + clean.writes[patchIndex - 1].byteCount);
    ASSERT_LT(patchIndex + 1, clean.writes.size()) << "audio, patch, tag";
    ASSERT_GE(clean.seekCalls, 2) << "to the patch, to the end";
    // The patch covers a half-open range, so the byte right behind it is compared again.
    const auto outsidePatch = [&](size_t offset) {
        return offset < static_cast<size_t>(patch.position) ||
               offset >= static_cast<size_t>(patch.position + patch.byteCount);
    };

    for (const Fault fault : {Fault::kFailWrite, Fault::kShortenWrite, Fault::kFailSeek}) {
        // A faulty run behaves like the clean one up to its broken call, so each number up to the
        // clean count is sure to be reached.
        const int calls = fault == Fault::kFailSeek ? clean.seekCalls : clean.writeCalls;
        for (int n = 1; n <= calls; ++n) {
            SCOPED_TRACE(std::string(fault == Fault::kFailWrite      ? "failed"
                                     : fault == Fault::kShortenWrite ? "short"
                                                                     : "seek") +
                         " call " + std::to_string(n));
            const Run faulty = run(fault, n);
            EXPECT_EQ(faulty.closeResult, 1) << "the session did not complete the file";
            if (fault == Fault::kFailSeek) {
                // Audio stays whole; the patch may be missing, and nothing is written after the failed seek.
                ASSERT_EQ(faulty.bytes.size(), audioEnd) << "no tag after a failed seek";
                for (size_t i = 0; i < audioEnd; ++i)
                    if (outsidePatch(i)) {
                        // Asserts instead of expecting, since one shift in the audio would
                        // otherwise report thousands of differing bytes.
                        ASSERT_EQ(faulty.bytes[i], clean.bytes[i]) << i;
                    }
                // Even without its completed header frame the file must remain playable.
                EXPECT_TRUE(testdecode::DecodeWithMpg123(faulty.bytes).ok);
                continue;
            }
            // The Write during which the stream failed says so, and so does every later one; the ones
            // before took everything. After the failed call the writer writes nothing more.
            EXPECT_EQ(faulty.writeCalls, n);
            bool failedSeen = false;
            for (size_t chunk = 0; chunk < faulty.writeResults.size(); ++chunk) {
                // The total reaches n during the Write that met the fault and stays there. For n =
                // 3 and totals 1, 2, 3, 3, the first two Writes took their frames and the rest
                // return -1. If the fault falls in Close, no total reaches n and all eight must
                // have succeeded.
                failedSeen = failedSeen || faulty.writeCallsAtEachWrite[chunk] >= n;
                EXPECT_EQ(faulty.writeResults[chunk], failedSeen ? -1 : kChunkFrameCount) << "Write " << chunk;
            }
            // Every byte written before the fault is where it was in the clean run. The patch counts what
            // the encoder made before the session broke off, so it may differ.
            const size_t failedIndex = static_cast<size_t>(n - 1);
            // A fault in the audio keeps everything before the write it broke. A fault in the
            // patch or the tag comes after the audio is complete, so all of the audio must be
            // there.
            const size_t keptEnd =
                failedIndex < patchIndex ? static_cast<size_t>(clean.writes[failedIndex].position) : audioEnd;
            // Only a lower bound, because a shortened write leaves some of its own bytes behind
            // this point.
            ASSERT_GE(faulty.bytes.size(), keptEnd);
            for (size_t i = 0; i < keptEnd; ++i)
                if (outsidePatch(i)) {
                    ASSERT_EQ(faulty.bytes[i], clean.bytes[i]) << "byte " << i;
                }
        }
    }
}

// Builds the handler and its context by hand rather than through the fixture, since the subject is
// the message that passes from a writer to its handler. It must be delivered once, be dropped when
// a new export begins, and not arise from other refusals.
TEST(WriterHandlerTest, SurroundRefusalReachesTheHostOnce) {
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext);
    auto handler = RefPtr<MP3FileHandler>::Adopt(new MP3FileHandler);
    ASSERT_EQ(handler->Attach(context.get()), 0);
    auto receiver = RefPtr<apphost::MessageReceiver>::Adopt(new apphost::MessageReceiver);
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    ExportSettings six;
    six.channelCount = 6;

    // Returns nothing, as ASSERT_TRUE requires of the function it is used in. The writer is
    // released when the lambda ends, so the message has to be kept outside it for the report that
    // follows.
    auto refuse = [&] {
        auto writer = RefPtr<IAudioFileWriter>::Adopt(handler->CreateWriter());
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->Open(stream.get(), harness::MakeAttributes(six).get()), 1);
        EXPECT_EQ(writer->Close(), 0);
    };
    refuse();
    // Answers 0 when a message was handed over and 1 when none was waiting.
    EXPECT_EQ(handler->ReportPendingError(receiver.get()), 0);
    ASSERT_EQ(receiver->Messages().size(), 1u);
    EXPECT_EQ(receiver->Messages()[0], u"Export Surround MP3 file is not supported!");
    // The first report used the message up, so a second one finds nothing.
    EXPECT_EQ(handler->ReportPendingError(receiver.get()), 1);

    refuse();
    // Creating the writer is enough to clear the message. It has not been opened yet when the
    // report is asked for.
    auto next = RefPtr<IAudioFileWriter>::Adopt(handler->CreateWriter());  // a new export drops the message
    EXPECT_EQ(handler->ReportPendingError(receiver.get()), 1);
    // Still the one message from the first refusal, which confirms that nothing was sent along
    // with the answer 1.
    EXPECT_EQ(receiver->Messages().size(), 1u);

    // A stereo refusal is no surround refusal.
    ExportSettings stereoTooLow;
    stereoTooLow.bitRate = 8000.0;
    // Uses the writer made above, after the pending message was dropped, so a report here could
    // stem only from this refusal.
    EXPECT_EQ(next->Open(stream.get(), harness::MakeAttributes(stereoTooLow).get()), 1);
    EXPECT_EQ(handler->ReportPendingError(receiver.get()), 1);
    next->Close();
    handler->Detach();
}

}  // namespace
