#pragma once
#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/audio/sample_quantizer.h"
#include "cli/files/buffered_output.h"
#include "cli/files/input_file.h"

namespace cli {

// How written PCM samples are stored.
enum class SampleFormat { kInteger16, kInteger24, kFloat32 };
std::optional<SampleFormat> SampleFormatFromName(const std::string& name);  // "s16", "s24", "float"
const char* SampleFormatName(SampleFormat format);

struct PcmFormat {
    int32_t channelCount = 0;
    int32_t sampleRate = 0;
    int64_t frameCount = 0;
};

// A sound file as libsndfile reads it (any container and sample format it knows),
// delivered as interleaved 32-bit floats at full scale +-1.0.
class PcmReader {
public:
    // Reads from the input's descriptor, which the input keeps open (and closes) itself.
    static std::unique_ptr<PcmReader> Open(const InputFile& input, std::string& error);
    ~PcmReader();

    const PcmFormat& Format() const { return format_; }
    // The frames the header of a WAV or AIFF declares, where it tells a length: more than are read when the file
    // ends early.
    std::optional<int64_t> DeclaredFrameCount() const { return declaredFrameCount_; }
    // Frames read into `frames` (channelCount floats each); 0 at the end; -1 on a read error.
    int64_t Read(float* frames, int64_t frameCount);
    std::string ErrorText() const;

private:
    PcmReader(SNDFILE* file, PcmFormat format, std::optional<int64_t> declaredFrameCount)
        : file_(file), format_(format), declaredFrameCount_(declaredFrameCount) {}
    SNDFILE* file_;
    PcmFormat format_;
    std::optional<int64_t> declaredFrameCount_;
};

// Samples as a file stores them, made from floats: integers in the width libsndfile takes for the stored one
// (16-bit as they are stored, 24-bit in the top bits of an int, whose three bytes libsndfile copies as fast as
// packing them here would), or the floats themselves.
struct PcmBlock {
    int64_t frameCount = 0;
    std::vector<int16_t> shorts;
    std::vector<int32_t> integers;
    std::vector<float> floats;
};

// A sound file written through a file descriptor, its container chosen by the
// target's extension (.wav, .flac, .aif/.aiff). Integer samples are rounded to the
// nearest step (ties to even), with TPDF dither first when asked, and clipped at full scale.
class PcmWriter {
public:
    // The container for a file name, or an error naming the ones offered.
    static bool ContainerForPath(const std::string& path, int& container, std::string& error);
    // Whether the target's type holds that sample format, with a reason when not.
    static bool CanHold(const std::string& path, SampleFormat sampleFormat, std::string& error);
    // libsndfile's file starts `headByteCount` bytes into the descriptor's, which are left for the caller.
    static std::unique_ptr<PcmWriter> Create(int descriptor, const std::string& targetPath, SampleFormat sampleFormat,
                                             int32_t channelCount, int32_t sampleRate, bool dither, std::string& error,
                                             int64_t headByteCount = 0);
    ~PcmWriter();

    bool Write(const float* frames, int64_t frameCount, std::string& error);
    // Write in two steps, for a caller that writes on another thread than it converts: Convert makes the
    // samples of each block in turn (dither runs on from block to block), WriteConverted writes the blocks in
    // the same order. Convert touches nothing WriteConverted does.
    void Convert(const float* frames, int64_t frameCount, PcmBlock& block);
    bool WriteConverted(const PcmBlock& block, std::string& error);
    // Completes the header; false with a message when that fails.
    bool Finish(std::string& error);

private:
    friend struct PcmWriterIo;
    explicit PcmWriter(int descriptor) : output_(descriptor) {}
    std::string FailureText() const;

    BufferedOutput output_;      // where libsndfile writes, through the callbacks
    int64_t headByteCount_ = 0;  // in front of the file libsndfile sees
    SNDFILE* file_ = nullptr;
    int32_t channelCount_ = 0;
    SampleFormat sampleFormat_ = SampleFormat::kInteger16;
    std::optional<SampleQuantizer> quantizer_;  // for integer samples
    PcmBlock converted_;                        // Write's
};

}  // namespace cli
