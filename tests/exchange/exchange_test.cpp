// Files exported through the loaded module come back through it with their exact length.
// With MP3_EXCHANGE_DIR set, the builds for two systems (the Linux module and the Windows DLL
// under Wine, run one after the other by scripts/windows-test.sh) also hand each other their
// files: each leaves its MP3 and its own decode of it there, and imports the other's MP3,
// which must give the other's frame count and the other's decode, sample for sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/file_stream.h"
#include "apphost/host_context.h"
#include "apphost/loaded_module.h"
#include "plugin/audio_file_reader.h"
#include "plugin/audio_file_writer.h"
#include "tests/support/tagged_files.h"
#include "tests/support/test_signal.h"
#include "tests/support/writer_harness.h"

namespace {

#ifdef _WIN32
// The names double as file names in the exchange directory: each build writes its own .mp3 and
// .f32 and reads the other's, so the two branches have to mirror each other.
constexpr const char* kThisSystem = "windows";
constexpr const char* kOtherSystem = "linux";
#else
constexpr const char* kThisSystem = "linux";
constexpr const char* kOtherSystem = "windows";
#endif

// Long enough to span many frames and the bit reservoir, not a whole number of frames.
constexpr int64_t kFrameCount = 3 * 44100 / 2 + 7;
constexpr int32_t kChannelCount = 2;
constexpr int32_t kSampleRate = 44100;

// What an import gave, with the samples interleaved by channel; a frame count of -1 means that the
// module published none.
struct Decode {
    bool opened = false;
    int64_t reportedFrameCount = -1;
    std::vector<float> samples;
};

// Loads the module afresh for each test and works through its interfaces as a host does: the
// handler first, then a writer or a reader made by it.
class ModuleExchange : public testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, which therefore checks the
    // handler before detaching it.
    void SetUp() override {
        std::string error;
        module_ = apphost::LoadedModule::Load(MP3_MODULE_PATH, error);
        ASSERT_TRUE(module_) << error;
        handler_ = module_->CreateHandler("AudioFileHandler", error);
        ASSERT_TRUE(handler_) << error;
        ASSERT_EQ(handler_->Attach(context_.get()), 0);
    }
    void TearDown() override {
        // The handler's code lives in the module, so it is detached and released before the module
        // goes.
        if (handler_) handler_->Detach();
        handler_.Reset();
        module_.reset();
    }

    bool Export(const std::string& path, const std::vector<float>& samples) {
        auto writer = RefPtr<IAudioFileWriter>::Adopt(handler_->CreateWriter());
        std::string error;
        auto stream = apphost::FileStream::Open(path, apphost::FileStream::Mode::kCreate, error);
        if (!writer || !stream) {
            ADD_FAILURE() << error;
            return false;
        }
        harness::ExportSettings settings;
        settings.sampleRate = kSampleRate;
        settings.channelCount = kChannelCount;
        settings.bitRate = 128000;
        auto attributes = harness::MakeAttributes(settings);
        if (writer->Open(stream.get(), attributes.get()) != 0) return false;
        const auto frameCount = static_cast<int32_t>(samples.size() / kChannelCount);
        // Kept until after Close, so that the file is closed even when the write came up short;
        // testing Close first in the return ensures that.
        const bool written = writer->Write(samples.data(), frameCount) == frameCount;
        return writer->Close() == 0 && written;
    }

    // What the module's reader publishes when it opens the file; null when it cannot.
    RefPtr<apphost::AttributeList> OpenAttributes(const std::string& path, RefPtr<IAudioFileReader>& reader) {
        // Handed out to the caller, who goes on to read and close through it. It is set before the
        // file is opened, so the returned attributes, not the reader, tell of success.
        reader = RefPtr<IAudioFileReader>::Adopt(handler_->CreateReader());
        std::string error;
        auto stream = apphost::FileStream::Open(path, apphost::FileStream::Mode::kRead, error);
        auto attributes = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
        if (!reader || !stream || reader->Open(stream.get(), attributes.get()) != 0) return {};
        return attributes;
    }

    Decode Import(const std::string& path) {
        Decode result;
        RefPtr<IAudioFileReader> reader;
        const auto attributes = OpenAttributes(path, reader);
        result.opened = static_cast<bool>(attributes);
        if (!result.opened) return result;
        result.reportedFrameCount = attributes->Integer("MediaFrameCount").value_or(-1);
        // The block below is laid out for two channels; with another number the samples stay empty
        // and the caller's size check fails.
        if (attributes->Integer("AudioChannels").value_or(0) != kChannelCount) return result;
        constexpr int32_t kBlockFrameCount = 4096;
        std::vector<float> block(static_cast<size_t>(kBlockFrameCount * kChannelCount));
        // A bound for a reader that never reports the end: four times the expected 132314 samples,
        // 529256. The last block may overshoot it.
        while (result.samples.size() < static_cast<size_t>(4 * kFrameCount * kChannelCount)) {
            const int32_t got = reader->Read(block.data(), kBlockFrameCount);
            if (got <= 0) break;
            result.samples.insert(result.samples.end(), block.begin(), block.begin() + got * kChannelCount);
            if (got < kBlockFrameCount) break;
        }
        reader->Close();
        return result;
    }

    // Members are destroyed in reverse order: the handler, then the module, then the context that
    // the handler was attached to.
    RefPtr<apphost::HostContext> context_ = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext);
    std::unique_ptr<apphost::LoadedModule> module_;
    RefPtr<IAudioFileHandler> handler_;
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteBytes(const std::string& path, const void* bytes, size_t byteCount) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(byteCount));
    return static_cast<bool>(out);
}

TEST_F(ModuleExchange, AnExportedFileImportsWithItsExactLengthAndAligned) {
    const char* exchangeDir = std::getenv("MP3_EXCHANGE_DIR");
    // An empty variable counts as unset; the file then goes to the test framework's temporary
    // directory and is removed at the end.
    const std::string dir = exchangeDir && *exchangeDir ? exchangeDir : testing::TempDir();
    const std::string mp3 = dir + "/" + kThisSystem + ".mp3";
    const std::vector<float> source = testsignal::Make(kFrameCount, kChannelCount, kSampleRate);
    ASSERT_TRUE(Export(mp3, source));

    const Decode decode = Import(mp3);
    ASSERT_TRUE(decode.opened);
    EXPECT_EQ(decode.reportedFrameCount, kFrameCount);
    // 66157 frames of two channels make 132314 samples. Fatal, since the comparisons below pair
    // the two signals sample by sample.
    ASSERT_EQ(static_cast<int64_t>(decode.samples.size()), kFrameCount * kChannelCount);
    for (int32_t channel = 0; channel < kChannelCount; ++channel) {
        const auto want = testsignal::Channel(source, kChannelCount, channel);
        const auto got = testsignal::Channel(decode.samples, kChannelCount, channel);
        // A decode that keeps the encoder's delay at the front and loses as much at the end has
        // the right length too; the lag of zero is what shows it aligned.
        EXPECT_EQ(testsignal::PeakLag(want, got, 48, 6000), 0) << "channel " << channel;
        // About 26 dB at 64 kbit/s a channel; a shifted, cut or swapped decode falls far below.
        EXPECT_GE(testsignal::SnrDb(want, got, 0), 17) << "channel " << channel;
    }
    // Both files stay behind for the other build: the MP3, and the decode as raw floats with no
    // header around them.
    if (exchangeDir && *exchangeDir) {
        ASSERT_TRUE(
            WriteBytes(dir + "/" + kThisSystem + ".f32", decode.samples.data(), decode.samples.size() * sizeof(float)));
    } else {
        std::remove(mp3.c_str());
    }
}

TEST_F(ModuleExchange, TheOtherSystemsFileImportsAsItDecodedIt) {
    const char* exchangeDir = std::getenv("MP3_EXCHANGE_DIR");
    const char* expected = std::getenv("MP3_EXCHANGE_EXPECT_OTHER");
    // The directory alone is not enough: a build that runs before the other has left its files can
    // be started without the second variable, and skips.
    if (!exchangeDir || !*exchangeDir || !expected || !*expected) GTEST_SKIP() << "no exchange with another system";
    const std::string other = std::string(exchangeDir) + "/" + kOtherSystem;
    const std::vector<uint8_t> theirDecodeBytes = ReadBytes(other + ".f32");
    // A missing file reads as an empty vector, so this catches both a missing and an empty decode.
    ASSERT_FALSE(theirDecodeBytes.empty()) << "the " << kOtherSystem << " build left no file in " << exchangeDir;
    std::vector<float> theirs(theirDecodeBytes.size() / sizeof(float));
    // Copied as bytes, since a byte buffer must not be read through a float pointer; both systems
    // have to share the float format.
    std::memcpy(theirs.data(), theirDecodeBytes.data(), theirs.size() * sizeof(float));

    const Decode ours = Import(other + ".mp3");
    ASSERT_TRUE(ours.opened);
    EXPECT_EQ(ours.reportedFrameCount, kFrameCount);
    ASSERT_EQ(ours.samples.size(), theirs.size());
    // Counted rather than expected one by one, so a mismatch gives one message and not up to
    // 132314.
    size_t differing = 0;
    for (size_t i = 0; i < theirs.size(); ++i)
        if (ours.samples[i] != theirs[i]) ++differing;
    EXPECT_EQ(differing, 0u) << "samples that differ from the " << kOtherSystem << " decode, of " << theirs.size();
}

TEST_F(ModuleExchange, TaggedFilesOfOtherToolsPublishTheirTextsWhole) {
    const char* exchangeDir = std::getenv("MP3_EXCHANGE_DIR");
    const char* expected = std::getenv("MP3_EXCHANGE_EXPECT_OTHER");
    if (!exchangeDir || !*exchangeDir || !expected || !*expected) GTEST_SKIP() << "no exchange with another system";
    for (const auto& tool : taggedfiles::Tools()) {
        for (const auto& script : taggedfiles::Scripts()) {
            const std::string name = taggedfiles::FileName(tool, script);
            SCOPED_TRACE(name);
            RefPtr<IAudioFileReader> reader;
            const auto attributes = OpenAttributes(std::string(exchangeDir) + "/" + name, reader);
            // Fatal: one missing or unreadable file ends the walk over the remaining tools and
            // scripts.
            ASSERT_TRUE(attributes) << "the Linux build left no file " << name << " that opens";
            taggedfiles::ExpectPublished(*attributes.get(), tool, script);
            reader->Close();
        }
    }
}

}  // namespace
