// One export as a user makes it: choices in the settings view and the tag
// editor, the export description, the module's writer, and the file that results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/memory_stream.h"
#include "codec/frame_header.h"
#include "settings_host.h"

namespace {

using settings_test::SettingsHost;

// The ID3v1 tag is a fixed block at the very end of an MP3 file, so the test finds it by counting
// back from the last byte and treats what comes before it as audio.
constexpr size_t kID3v1ByteCount = 128;
constexpr size_t kTitleOffset = 3;  // after "TAG"
constexpr size_t kTitleByteCount = 30;
constexpr double kToneHz = 440.0;
// Sample frames handed to the writer per call. The 22050 frames of half a second make five full
// blocks and a last one of 1570, so a short final block is covered too.
constexpr int32_t kBlockFrameCount = 4096;

using ExportEndToEndTest = settings_test::SettingsFixture;

// Half a second of a tone, interleaved.
std::vector<float> Tone(int32_t channelCount, double sampleRate) {
    // At 44100 Hz this gives 22050 frames, which become 44100 floats for stereo. The cast drops a
    // fraction if the rate is odd.
    const auto frameCount = static_cast<size_t>(sampleRate / 2);
    std::vector<float> samples(frameCount * static_cast<size_t>(channelCount));
    // The channels of a frame lie next to each other and carry the same value. The peak of 0.5
    // stays well below full scale.
    for (size_t frame = 0; frame < frameCount; ++frame)
        for (int32_t channel = 0; channel < channelCount; ++channel)
            samples[frame * channelCount + channel] =
                static_cast<float>(0.5 * std::sin(2.0 * M_PI * kToneHz * static_cast<double>(frame) / sampleRate));
    return samples;
}

// Runs a mono and a stereo export through the same steps and checks the bytes from both ends: the
// tag from the back, the audio frame by frame from the front. The source is 44.1 kHz and the
// chosen rate 22.05 kHz, so the sample rate has to change on the way.
TEST_F(ExportEndToEndTest, TheFileHasTheChosenRatesAndEndsWithTheTypedTag) {
    const struct {
        int32_t channelCount;
        int32_t kilobitsPerSecond;
        const char* sampleRate;
        int32_t sampleRateHz;
    } cases[] = {
        {1, 48, "22.050 kHz", 22050},  // the mono rates that offer 22.050 kHz end below 56 kbit/s
        {2, 64, "22.050 kHz", 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channelCount) + " channels, " + std::to_string(c.kilobitsPerSecond) + " kbit/s");
        const double sourceRate = 44100.0;
        // Open makes a new settings object and empties the remembered preferences, so the second
        // case does not start from the first one's choices.
        Open({c.channelCount, sourceRate});
        // The bit rate comes first because it decides which sample rates the menu offers. At a
        // mono rate of 56 kbit/s or more the pick of 22.050 kHz below would find no entry.
        ASSERT_TRUE(MoveBitRateTo(c.kilobitsPerSecond));
        ASSERT_TRUE(view_->PickMenuEntry("samplerate", c.sampleRate));
        ASSERT_TRUE(view_->Tick("addtag", true));
        // The driver has to be in place before the press, since it does the typing while the
        // dialog is open.
        host_.UI().SetDialogDriver([](apphost::View& dialog) { dialog.Type("title", "Exported Title"); });
        ASSERT_TRUE(view_->Press("id3tag"));
        host_.UI().SetDialogDriver(nullptr);
        // The description is taken after the dialog has closed; stored any earlier, it would lack
        // the typed title.
        RefPtr<apphost::AttributeList> description = SettingsHost::Store(settings_.get());
        ASSERT_TRUE(description);

        RefPtr<IAudioFileWriter> writer = host_.NewWriter();
        ASSERT_TRUE(writer);
        auto file = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream());
        ASSERT_EQ(writer->Open(file.get(), description.get()), 0);
        const std::vector<float> samples = Tone(c.channelCount, sourceRate);
        // The vector counts single samples, so stereo's 44100 floats are 22050 frames. Write
        // counts in frames as well, while the pointer passed to it moves by frame times channel
        // count.
        const size_t totalFrameCount = samples.size() / static_cast<size_t>(c.channelCount);
        for (size_t frame = 0; frame < totalFrameCount; frame += kBlockFrameCount) {
            const auto frameCount = static_cast<int32_t>(std::min<size_t>(kBlockFrameCount, totalFrameCount - frame));
            ASSERT_EQ(writer->Write(samples.data() + frame * c.channelCount, frameCount), frameCount);
        }
        // The bytes are examined only once the writer is closed, when the last frames and the tag
        // have to be in place.
        writer->Close();

        const std::vector<uint8_t>& bytes = file->Bytes();
        // Also keeps the subtractions below from going under zero on a file shorter than a tag.
        ASSERT_GT(bytes.size(), kID3v1ByteCount);
        const uint8_t* tag = bytes.data() + bytes.size() - kID3v1ByteCount;
        EXPECT_EQ(std::memcmp(tag, "TAG", 3), 0);
        const std::string title(reinterpret_cast<const char*>(tag + kTitleOffset), kTitleByteCount);
        // The title is 14 characters long, so the other 16 bytes of the field have to be zeros,
        // not spaces or leftovers.
        EXPECT_EQ(title, std::string("Exported Title") + std::string(kTitleByteCount - 14, '\0'));

        // Every frame after the header frame has the chosen bit rate, rate and channel count.
        const size_t audioEnd = bytes.size() - kID3v1ByteCount;
        // Walks from header to header, using each frame's own length to find the next. A stray
        // byte between frames, or a wrong length, shows up as a failed parse.
        size_t offset = 0;
        size_t frameCount = 0;
        while (offset < audioEnd) {
            const auto header = codec::ParseFrameHeader(bytes.data() + offset, audioEnd - offset);
            ASSERT_TRUE(header) << "no frame at " << offset;
            if (frameCount > 0) {
                ASSERT_EQ(header->BitRate(), c.kilobitsPerSecond * 1000) << "frame " << frameCount;
            }
            ASSERT_EQ(header->SampleRate(), c.sampleRateHz);
            ASSERT_EQ(header->ChannelCount(), c.channelCount);
            // A length of zero would keep the offset where it is and the loop would never end.
            ASSERT_GT(header->FrameByteCount(), 0);
            offset += static_cast<size_t>(header->FrameByteCount());
            ++frameCount;
        }
        // A last frame that claims more bytes than remain would carry the offset past the end, so
        // equality also rules out a cut frame.
        EXPECT_EQ(offset, audioEnd) << "the tag follows the last frame";
        // Half a second at 22050 Hz is 11025 samples, about 19 frames of 576, so the bound leaves
        // room for the encoder's delay and padding.
        EXPECT_GT(frameCount, 10u);

        // And the module reads it back as the user chose it.
        RefPtr<IAudioFileReader> reader = host_.NewReader();
        ASSERT_TRUE(reader);
        auto imported = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
        // The reader gets a stream of its own over the same bytes, independent of the position the
        // writer left in the first one.
        auto copy = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream(bytes));
        ASSERT_EQ(reader->Open(copy.get(), imported.get()), 0);
        EXPECT_EQ(imported->Float("AudioSampleRate"), static_cast<double>(c.sampleRateHz));
        EXPECT_EQ(imported->Integer("AudioChannels"), c.channelCount);
        EXPECT_EQ(imported->Text("MediaTrackTitle"), u"Exported Title");
        reader->Close();
    }
}

}  // namespace
