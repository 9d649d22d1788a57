/*
 * Reads and writes sound files through libsndfile, with samples passing as interleaved floats. The
 * reader also parses WAV and AIFF headers itself, so that a caller can compare the length declared
 * with the length present. The writer turns floats into the stored sample type and hands them to
 * libsndfile, whose bytes come back through the PcmWriterIo callbacks into a BufferedOutput. A
 * write can therefore fail in either layer, and both are asked each time. The order is Create,
 * then Write or the pair Convert and WriteConverted, then Finish, which is where the last errors
 * show.
 */
#include "cli/files/pcm_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/files/read_at.h"

namespace cli {

// Names must match exactly, in lower case; anything else gives nothing.
std::optional<SampleFormat> SampleFormatFromName(const std::string& name) {
    if (name == "s16") return SampleFormat::kInteger16;
    if (name == "s24") return SampleFormat::kInteger24;
    if (name == "float") return SampleFormat::kFloat32;
    return std::nullopt;
}

const char* SampleFormatName(SampleFormat format) {
    switch (format) {
        case SampleFormat::kInteger16: return "s16";
        case SampleFormat::kInteger24: return "s24";
        case SampleFormat::kFloat32: return "float";
    }
    return "?";
}

namespace {

// Takes up to 8 bytes and puts the most significant first. The little-endian bytes 44 AC 00 00 are
// picked from the last to the first and give 0xAC44, or 44100.
uint64_t Number(const unsigned char* bytes, int count, bool bigEndian) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= uint64_t(bytes[bigEndian ? i : count - 1 - i]) << (8 * (count - 1 - i));
    return value;
}

// Bytes of one frame for the sample encodings whose length follows from a byte count; 0 for others.
int64_t FrameBytes(const SF_INFO& info) {
    int sampleBytes = 0;
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: sampleBytes = 1; break;
        case SF_FORMAT_PCM_16: sampleBytes = 2; break;
        case SF_FORMAT_PCM_24: sampleBytes = 3; break;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: sampleBytes = 4; break;
        case SF_FORMAT_DOUBLE: sampleBytes = 8; break;
        // Compressed encodings have no fixed size per sample. The 0 makes DeclaredFrames give up
        // before anything is divided by it.
        default: return 0;
    }
    // For 24-bit stereo this is 3 * 2 = 6 bytes.
    return int64_t(sampleBytes) * info.channels;
}

// A program writing to a pipe cannot go back to put the length in and leaves a stand-in: sox as many whole frames
// as these bytes hold, FFmpeg all ones (more than a file its size field counts can hold), others 0 (which leaves
// no frame missing).
constexpr uint64_t kSoxWavStandIn = 0x7FFFF000, kSoxAiffStandIn = 0x7F000000;
constexpr uint64_t kRiffMostBytes = 0xFFFFFFFFull + 8;  // a RIFF or FORM size counts the file after its 8 bytes

// The frames a WAV's data chunk declares (RIFF, RIFX, or RF64 through its ds64 chunk), or nothing.
std::optional<int64_t> DeclaredWavFrames(int descriptor, int64_t frameBytes) {
    // Four bytes of form name, four of size, four of type; the chunks start right after.
    unsigned char head[12];
    if (!ReadAt(descriptor, 0, head, sizeof head) || std::memcmp(head + 8, "WAVE", 4) != 0) return std::nullopt;
    const bool bigEndian = std::memcmp(head, "RIFX", 4) == 0, rf64 = std::memcmp(head, "RF64", 4) == 0;
    if (!bigEndian && !rf64 && std::memcmp(head, "RIFF", 4) != 0) return std::nullopt;
    std::optional<uint64_t> rf64Bytes;
    int64_t at = sizeof head;
    // The bound ends the walk through a file that has no data chunk within reach. Each round moves
    // on by at least the 8 bytes of a chunk header.
    for (int chunk = 0; chunk < 64; ++chunk) {
        unsigned char header[8];
        if (!ReadAt(descriptor, at, header, sizeof header)) return std::nullopt;
        const uint64_t size = Number(header + 4, 4, bigEndian);
        if (rf64 && std::memcmp(header, "ds64", 4) == 0) {
            unsigned char sizes[16];
            // The ds64 chunk opens with two 64-bit little-endian sizes, the whole file's and then
            // the data chunk's; the second is wanted.
            if (!ReadAt(descriptor, at + 8, sizes, sizeof sizes)) return std::nullopt;
            rf64Bytes = Number(sizes + 8, 8, false);
        }
        if (std::memcmp(header, "data", 4) == 0) {
            const uint64_t dataAt = uint64_t(at) + 8;
            uint64_t bytes = size, most = kRiffMostBytes;
            // All ones in an RF64 size field means that the real size is in ds64, which has to
            // come before the data chunk. Without it the length is unknown.
            if (rf64 && size == 0xFFFFFFFF) {
                if (!rf64Bytes) return std::nullopt;
                bytes = *rf64Bytes;
                most = uint64_t(INT64_MAX);
            }
            // With data at byte 44, a size of 0xFFFFFFFF is more than the 4294967259 bytes that
            // can follow, so it declares nothing. The sox value is compared in frames because sox
            // rounds it down to whole ones: at 6 bytes a frame, 0x7FFFF000 gives 357913258 frames,
            // and so do the 2147479548 bytes sox writes.
            if (bytes > most - dataAt || bytes / uint64_t(frameBytes) == kSoxWavStandIn / uint64_t(frameBytes))
                return std::nullopt;
            // Bytes left over after the last whole frame are not counted.
            return int64_t(bytes / uint64_t(frameBytes));
        }
        // Chunks are padded to an even length, and the pad byte is not in the size: a size of 5
        // moves on by 8 + 5 + 1 = 14. Missing the pad would misread every later header.
        at += 8 + int64_t(size) + int64_t(size & 1);
    }
    return std::nullopt;
}

// The frames an AIFF's COMM chunk declares, or nothing.
std::optional<int64_t> DeclaredAiffFrames(int descriptor, int64_t frameBytes) {
    unsigned char head[12];
    if (!ReadAt(descriptor, 0, head, sizeof head) || std::memcmp(head, "FORM", 4) != 0 ||
        (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0))
        return std::nullopt;
    int64_t at = sizeof head;
    for (int chunk = 0; chunk < 64; ++chunk) {
        unsigned char header[14];  // the COMM chunk's channel and frame counts follow its header
        if (!ReadAt(descriptor, at, header, 8)) return std::nullopt;
        const uint64_t size = Number(header + 4, 4, true);
        if (std::memcmp(header, "COMM", 4) == 0) {
            // The chunk's body starts with a 2-byte channel count and the 4-byte frame count,
            // which puts the frames at byte 10 of `header`.
            if (!ReadAt(descriptor, at + 8, header + 8, 6)) return std::nullopt;
            const uint64_t frames = Number(header + 10, 4, true);
            // COMM counts frames and not bytes, so the size limit needs the product, while the sox
            // value is divided: for 16-bit stereo it is 0x7F000000 / 4 = 532676608 frames.
            if (frames * uint64_t(frameBytes) > kRiffMostBytes || frames == kSoxAiffStandIn / uint64_t(frameBytes))
                return std::nullopt;
            return int64_t(frames);
        }
        at += 8 + int64_t(size) + int64_t(size & 1);
    }
    return std::nullopt;
}

// What the header declares, where libsndfile tells a length and the header one that is not a stand-in.
std::optional<int64_t> DeclaredFrames(int descriptor, const SF_INFO& info) {
    const int64_t frameBytes = FrameBytes(info);
    // SF_COUNT_MAX is libsndfile's length for a file whose end it does not know. The second test
    // also keeps zero out of the divisions in the two parsers.
    if (info.frames == SF_COUNT_MAX || frameBytes <= 0) return std::nullopt;
    switch (info.format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64: return DeclaredWavFrames(descriptor, frameBytes);
        case SF_FORMAT_AIFF: return DeclaredAiffFrames(descriptor, frameBytes);
        default: return std::nullopt;
    }
}

}  // namespace

std::unique_ptr<PcmReader> PcmReader::Open(const InputFile& input, std::string& error) {
    SF_INFO info{};
    // SF_FALSE keeps sf_close from closing the descriptor, which belongs to the input; the input
    // must outlive the reader. Reading the header afterwards does not disturb libsndfile, as
    // ReadAt leaves the file position alone.
    SNDFILE* file = sf_open_fd(input.Descriptor(), SFM_READ, &info, SF_FALSE);
    if (!file) {
        // There is no handle after a failed open, so the reason is asked for with a null one.
        error = input.Name() + ": not a sound file libsndfile can read (" + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    PcmFormat format;
    format.channelCount = info.channels;
    format.sampleRate = info.samplerate;
    format.frameCount = info.frames;
    // libsndfile counts the frames a file holds, which are fewer than its header declares when it was cut short.
    return std::unique_ptr<PcmReader>(new PcmReader(file, format, DeclaredFrames(input.Descriptor(), info)));
}

PcmReader::~PcmReader() { sf_close(file_); }

// libsndfile scales integer samples to floats by default, a 16-bit 16384 becoming 0.5. Fewer
// frames than asked for can mean the end or an error, and sf_error tells which. On an error the
// frames already read in this call are given up for the -1.
int64_t PcmReader::Read(float* frames, int64_t frameCount) {
    const sf_count_t got = sf_readf_float(file_, frames, frameCount);
    if (got < frameCount && sf_error(file_) != SF_ERR_NO_ERROR) return -1;
    return got;
}

std::string PcmReader::ErrorText() const { return sf_strerror(file_); }

namespace {

struct ContainerRow {
    const char* extension;
    int container;
};
constexpr ContainerRow kContainers[] = {
    {".wav", SF_FORMAT_WAV}, {".flac", SF_FORMAT_FLAC}, {".aiff", SF_FORMAT_AIFF}, {".aif", SF_FORMAT_AIFF}};

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    // The length is tested first, so that the pointer never falls before the start of a short
    // name.
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

int SubtypeOf(SampleFormat format) {
    switch (format) {
        case SampleFormat::kInteger16: return SF_FORMAT_PCM_16;
        case SampleFormat::kInteger24: return SF_FORMAT_PCM_24;
        case SampleFormat::kFloat32: return SF_FORMAT_FLOAT;
    }
    return SF_FORMAT_PCM_16;
}

}  // namespace

// libsndfile writes through these, in blocks gathered to a size the system handles well, keeping the reason of
// a failed write; its positions start after the head.
struct PcmWriterIo {
    static PcmWriter& Of(void* data) { return *static_cast<PcmWriter*>(data); }
    // Changes a position in the descriptor's file into one libsndfile knows. With a head of 100
    // bytes, 144 becomes 44, and anything inside the head becomes 0. Negative values are errors
    // and pass through unchanged.
    static sf_count_t FromFile(PcmWriter& writer, int64_t position) {
        return position < 0 ? position : std::max<int64_t>(0, position - writer.headByteCount_);
    }
    static sf_count_t Length(void* data) { return FromFile(Of(data), Of(data).output_.Length()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* data) {
        PcmWriter& writer = Of(data);
        // An absolute position has to be moved past the head, or libsndfile would write its header
        // over it when it goes back to 0. Offsets from the current position or the end are the
        // same in both views.
        const off_t inFile = whence == SEEK_SET ? off_t(offset + writer.headByteCount_) : off_t(offset);
        return FromFile(writer, writer.output_.Seek(inFile, whence));
    }
    static sf_count_t Read(void* buffer, sf_count_t byteCount, void* data) {
        const ssize_t got = Of(data).output_.Read(buffer, size_t(byteCount));
        // The callback returns a count of bytes, so a failed read is told as none.
        return got < 0 ? 0 : got;
    }
    static sf_count_t Tell(void* data) { return FromFile(Of(data), Of(data).output_.Tell()); }
    static sf_count_t Write(const void* buffer, sf_count_t byteCount, void* data) {
        return sf_count_t(Of(data).output_.Write(buffer, size_t(byteCount)));
    }
};

bool PcmWriter::ContainerForPath(const std::string& path, int& container, std::string& error) {
    for (const ContainerRow& row : kContainers) {
        if (EndsWithNoCase(path, row.extension)) {
            container = row.container;
            return true;
        }
    }
    error = path + ": unknown sound file type (use .wav, .flac or .aiff)";
    return false;
}

// The system's reason, such as a full disk, says more than libsndfile's general message and goes
// first.
std::string PcmWriter::FailureText() const {
    return output_.WriteErrno() ? std::strerror(output_.WriteErrno()) : sf_strerror(file_);
}

bool PcmWriter::CanHold(const std::string& path, SampleFormat sampleFormat, std::string& error) {
    int container = 0;
    if (!ContainerForPath(path, container, error)) return false;
    SF_INFO info{};
    // Two channels at 44100 Hz suit each container offered, so the sample format alone decides
    // this check. Create checks again with the real values.
    info.channels = 2;
    info.samplerate = 44100;
    info.format = container | SubtypeOf(sampleFormat);
    if (sf_format_check(&info)) return true;
    error = path + ": this file type cannot hold " + SampleFormatName(sampleFormat) + " samples";
    if (container == SF_FORMAT_FLAC) error += " (FLAC holds s16 or s24)";
    return false;
}

std::unique_ptr<PcmWriter> PcmWriter::Create(int descriptor, const std::string& targetPath, SampleFormat sampleFormat,
                                             int32_t channelCount, int32_t sampleRate, bool dither, std::string& error,
                                             int64_t headByteCount) {
    int container = 0;
    // CanHold has settled the sample format by the time the full check below runs, which is why
    // that one blames the channels and the rate.
    if (!CanHold(targetPath, sampleFormat, error) || !ContainerForPath(targetPath, container, error)) return nullptr;
    SF_INFO info{};
    info.channels = channelCount;
    info.samplerate = sampleRate;
    info.format = container | SubtypeOf(sampleFormat);
    if (!sf_format_check(&info)) {
        error = targetPath + ": this file type cannot hold " + std::to_string(channelCount) + " channels at " +
                std::to_string(sampleRate) + " Hz";
        return nullptr;
    }
    std::unique_ptr<PcmWriter> writer(new PcmWriter(descriptor));
    writer->headByteCount_ = headByteCount;
    // libsndfile starts writing where the output stands, so the head is skipped before it opens.
    // Without a head no seek is made, and the output need not support one.
    if (headByteCount > 0 && writer->output_.Seek(off_t(headByteCount), SEEK_SET) < 0) {
        error = "cannot write " + targetPath + ": " + std::strerror(errno);
        return nullptr;
    }
    // Holds function pointers and no state, so all writers can share it. Each call finds its
    // writer through the pointer given to sf_open_virtual, so a PcmWriter must stay at one address
    // while its file is open.
    static SF_VIRTUAL_IO io = {&PcmWriterIo::Length, &PcmWriterIo::Seek, &PcmWriterIo::Read, &PcmWriterIo::Write,
                               &PcmWriterIo::Tell};
    writer->file_ = sf_open_virtual(&io, SFM_WRITE, &info, writer.get());
    if (!writer->file_) {
        // Opening can already write through the callbacks, so a system error is looked for here
        // too.
        error = "cannot write " + targetPath + ": " +
                (writer->output_.WriteErrno() ? std::strerror(writer->output_.WriteErrno()) : sf_strerror(nullptr));
        return nullptr;
    }
    sf_command(writer->file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    writer->channelCount_ = channelCount;
    writer->sampleFormat_ = sampleFormat;
    // libsndfile's own conversion from float truncates; integers are made here instead.
    if (sampleFormat != SampleFormat::kFloat32)
        writer->quantizer_.emplace(sampleFormat == SampleFormat::kInteger16 ? 16 : 24, dither);
    return writer;
}

// Closes a writer that was dropped before Finish, and ignores errors. It has to happen in the
// body, while `output_` still exists, because sf_close writes through it.
PcmWriter::~PcmWriter() {
    if (file_) sf_close(file_);
}

// Fills just the vector that matches the sample format, so the block must go to WriteConverted of
// a writer with the same format. A block used again keeps its memory. 1152 stereo frames make 2304
// samples.
void PcmWriter::Convert(const float* frames, int64_t frameCount, PcmBlock& block) {
    const size_t sampleCount = size_t(frameCount) * size_t(channelCount_);
    block.frameCount = frameCount;
    if (sampleFormat_ == SampleFormat::kInteger16) {
        block.shorts.resize(sampleCount);
        quantizer_->Quantize(frames, sampleCount, block.shorts.data());
    } else if (sampleFormat_ == SampleFormat::kInteger24) {
        block.integers.resize(sampleCount);
        quantizer_->Quantize(frames, sampleCount, block.integers.data());
    } else {
        block.floats.assign(frames, frames + sampleCount);
    }
}

bool PcmWriter::WriteConverted(const PcmBlock& block, std::string& error) {
    sf_count_t written = 0;
    if (sampleFormat_ == SampleFormat::kInteger16)
        written = sf_writef_short(file_, block.shorts.data(), block.frameCount);
    else if (sampleFormat_ == SampleFormat::kInteger24)
        written = sf_writef_int(file_, block.integers.data(), block.frameCount);
    else written = sf_writef_float(file_, block.floats.data(), block.frameCount);
    // A full count from libsndfile is not enough, since the output beneath it may have recorded a
    // failed write.
    if (written == block.frameCount && output_.WriteErrno() == 0) return true;
    error = FailureText();
    return false;
}

bool PcmWriter::Write(const float* frames, int64_t frameCount, std::string& error) {
    // Float samples go as they are, without a copy.
    if (sampleFormat_ == SampleFormat::kFloat32) {
        if (sf_writef_float(file_, frames, frameCount) == frameCount && output_.WriteErrno() == 0) return true;
        error = FailureText();
        return false;
    }
    // Uses the state of both steps, so Write must not run while another thread is in Convert or
    // WriteConverted.
    Convert(frames, frameCount, converted_);
    return WriteConverted(converted_, error);
}

bool PcmWriter::Finish(std::string& error) {
    // Closing comes before the flush because sf_close still writes, the final header included,
    // into the buffer. The null pointer then keeps the destructor from closing twice; nothing may
    // be written after this.
    const int closeResult = sf_close(file_);
    file_ = nullptr;
    const bool flushed = output_.Flush();
    if (closeResult == 0 && flushed) return true;
    // The handle is gone by now, so libsndfile's reason is found from the result code.
    error = output_.WriteErrno() ? std::strerror(output_.WriteErrno()) : sf_error_number(closeResult);
    return false;
}

}  // namespace cli
