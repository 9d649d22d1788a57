// Import through the reader against libmpg123 alone on the same files, in the same run:
// throughput, peak heap while reading, the cost of a seek across the file and of the one-time frame walk,
// and the reader decoding ahead on workers against the library on one thread.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>
#include <mpg123.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/file_stream.h"
#include "apphost/host_context.h"
#include "apphost/host_object.h"
#include "host/attribute_keys.h"
#include "mp3/mp3_file_reader.h"

namespace {

// Measures MP3 import through MP3FileReader against libmpg123 decoding the same files, along with
// peak memory, seek cost and the effect of decoder threads. A shared set of test files is
// generated once, on first use, and each benchmark fetches its path before its timing loop, so the
// encoding is not timed. Reader runs go through OpenReader, which opens a file behind a
// byte-counting stream and learns its length, and then read host-sized blocks up to that length.
// The library runs ask for the same rate, channel count and float samples, so frame counts from
// both sides compare directly. Results come out as benchmark counters, several of them ratios or
// differences of the two sides.
constexpr int32_t kSampleRate = 44100;
constexpr int32_t kChannels = 2;
// The block vectors hold this many frames times kChannels floats, 8192 in all, so a larger request
// to Read needs larger vectors.
constexpr int32_t kBlockFrameCount = 4096;  // a typical host block

// One minute of 128 kbit/s stereo made by lame; longer files repeat its frames (no Xing frame, so
// copies join into one valid stream).
class BenchFiles {
public:
    static BenchFiles& Get() {
        // A function-local static: the first call builds all the files, and the destructor removes
        // their directory at normal program exit.
        static BenchFiles files;
        return files;
    }
    const std::string& Minutes(int minutes) {
        if (minutes == 1) return oneMinute_;
        if (minutes == 4) return fourMinutes_;
        if (minutes == 10) return tenMinutes_;
        // Lengths other than 1, 4 and 10 end up here, so a new length needs its own file and its
        // own test above, or it silently measures the 60-minute one.
        return sixtyMinutes_;
    }
    ~BenchFiles() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

private:
    BenchFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mp3bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real directory name only
        // after this call.
        if (!mkdtemp(pattern.data())) std::abort();
        directory_ = pattern;
        const std::string wav = directory_ + "/tone.wav";
        // WriteToneWav closes its stream on return, so the whole WAV is on disk before lame opens
        // it.
        WriteToneWav(wav, 60 * kSampleRate);
        oneMinute_ = directory_ + "/1min.mp3";
        // Needs lame on the PATH; a non-zero exit status aborts the run. At 128 kbit/s one minute
        // is about 128000 / 8 * 60 = 960,000 bytes, so the 60-minute copy takes roughly 58 MB of
        // the temporary directory.
        const std::string command = "lame --quiet -t --cbr -b 128 " + wav + " " + oneMinute_;
        if (std::system(command.c_str()) != 0) std::abort();
        fourMinutes_ = Repeat(oneMinute_, 4, directory_ + "/4min.mp3");
        tenMinutes_ = Repeat(oneMinute_, 10, directory_ + "/10min.mp3");
        sixtyMinutes_ = Repeat(oneMinute_, 60, directory_ + "/60min.mp3");
    }

    // Writes a 16-bit PCM stereo WAV with a 44-byte header. The noise starts from a fixed seed, so
    // every run encodes the same samples.
    static void WriteToneWav(const std::string& path, int32_t frameCount) {
        std::ofstream out(path, std::ios::binary);
        auto put = [&out](uint32_t value, int byteCount) {
            // Low byte first, as WAV requires, whatever the byte order of the machine: 44100
            // (0xAC44) in four bytes becomes 44 AC 00 00.
            for (int i = 0; i < byteCount; ++i) out.put(static_cast<char>(value >> (8 * i)));
        };
        // For one minute this is 2,646,000 * 2 * 2 = 10,584,000 bytes, well within 32 bits.
        const uint32_t dataByteCount = static_cast<uint32_t>(frameCount * kChannels * 2);
        out.write("RIFF", 4);
        // The RIFF size counts what follows this field: 4 bytes of WAVE, 24 of the fmt chunk and 8
        // of the data chunk header make the 36.
        put(36 + dataByteCount, 4);
        out.write("WAVEfmt ", 8);
        put(16, 4);
        put(1, 2);
        put(kChannels, 2);
        put(kSampleRate, 4);
        put(kSampleRate * kChannels * 2, 4);
        put(kChannels * 2, 2);
        put(16, 2);
        out.write("data", 4);
        put(dataByteCount, 4);
        uint32_t noise = 1;
        for (int32_t i = 0; i < frameCount; ++i) {
            // A sweep with some noise keeps the encoder busy like music does.
            const double t = static_cast<double>(i) / kSampleRate;
            // The unsigned product wraps modulo 2^32, which the generator relies on. Only the
            // upper 16 bits are used below, giving a hiss between -0.05 and just under 0.05.
            noise = noise * 1664525u + 1013904223u;
            const double hiss = 0.05 * (static_cast<double>(noise >> 16) / 32768.0 - 1.0);
            // The phase grows with t squared, so the pitch is 200 + 4t Hz: 200 Hz at the start,
            // 440 Hz after a minute. Tone and hiss together stay within 0.45, about 14,745 of
            // 32,767, so the int16_t cast cannot overflow.
            const double left = 0.4 * std::sin(2 * M_PI * (200 + 2 * t) * t) + hiss;
            const double right = 0.4 * std::sin(2 * M_PI * 330 * t) - hiss;
            // A negative sample is sign-extended to 32 bits, and put keeps its low two bytes,
            // which are the int16_t pattern: -1 is written as FF FF.
            put(static_cast<uint32_t>(static_cast<int16_t>(std::lround(left * 32767))), 2);
            put(static_cast<uint32_t>(static_cast<int16_t>(std::lround(right * 32767))), 2);
        }
    }

    static std::string Repeat(const std::string& source, int count, const std::string& target) {
        std::ifstream in(source, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(target, std::ios::binary);
        for (int i = 0; i < count; ++i) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return target;
    }

    std::string directory_, oneMinute_, fourMinutes_, tenMinutes_, sixtyMinutes_;
};

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // uordblks covers the blocks in use inside the arenas and hblkhd the ones malloc mapped
    // separately. Large buffers usually fall in the second group, so leaving it out would hide
    // them.
    return info.uordblks + info.hblkhd;
}

// Counts the bytes read through it, to show that the frame walk reads the file once.
class CountingStream final : public apphost::HostObject<IHostStream> {
public:
    explicit CountingStream(RefPtr<IHostStream> inner) : HostObject(kIUnknownBaseId), inner_(std::move(inner)) {}
    int64_t BytesRead() const { return bytesRead_; }
    tresult Read(void* buffer, int32_t byteCount, int32_t* bytesRead) override {
        // The count goes through a local because the caller may pass null for bytesRead and the
        // bytes must be added up all the same.
        int32_t got = 0;
        const tresult result = inner_->Read(buffer, byteCount, &got);
        bytesRead_ += got;
        if (bytesRead) *bytesRead = got;
        return result;
    }
    tresult Write(const void* buffer, int32_t byteCount, int32_t* bytesWritten) override {
        return inner_->Write(buffer, byteCount, bytesWritten);
    }
    tresult Seek(int64_t offset, int32_t origin, int64_t* position) override {
        // Seeking leaves the total alone, so a range that is read again after a seek back is
        // counted again.
        return inner_->Seek(offset, origin, position);
    }
    tresult Tell(int64_t* position) override { return inner_->Tell(position); }

private:
    RefPtr<IHostStream> inner_;
    int64_t bytesRead_ = 0;
};

// Keeps a reader together with what it was opened from. Members are released in reverse order, so
// the reader's reference goes before that of the context it was constructed with. A failure to
// open aborts the program, so no benchmark runs on a half-open reader.
struct OpenReader {
    RefPtr<apphost::HostContext> context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    RefPtr<MP3FileReader> reader;
    RefPtr<CountingStream> stream;
    int64_t frameCount = 0;

    explicit OpenReader(const std::string& path, std::optional<int64_t> threads = std::nullopt) {
        std::string error;
        RefPtr<apphost::FileStream> file = apphost::FileStream::Open(path, apphost::FileStream::Mode::kRead, error);
        if (!file) std::abort();
        // The local file gives up its reference when the constructor ends, so the counting stream
        // takes one of its own.
        stream = RefPtr<CountingStream>::Adopt(new CountingStream(RefPtr<IHostStream>::Retain(file.get())));
        RefPtr<apphost::AttributeList> attributes = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
        // Without a value the key is left unset, which is a different case from passing 0. The key
        // has to be in the list before Open receives it.
        if (threads) {
            const AttributeValue value = MakeIntegerAttribute(*threads);
            attributes->SetValue(attribute_keys::kDecoderThreads, &value, 0);
        }
        reader = RefPtr<MP3FileReader>::Adopt(new MP3FileReader(context.get()));
        if (reader->Open(stream.get(), attributes.get()) != 0) std::abort();
        // Read only after Open, which gets the same list. If the count is missing it becomes 0,
        // and the read loops then deliver nothing.
        frameCount = attributes->Integer(attribute_keys::kMediaFrameCount).value_or(0);
    }
};

// Reads until the end: the reader then hands out blocks of silence, which a real host would not ask for.
int64_t ReadToEnd(MP3FileReader& reader, std::vector<float>& block, int64_t frameCount) {
    int64_t delivered = 0;
    while (delivered < frameCount) {
        const int32_t got = reader.Read(block.data(), kBlockFrameCount);
        if (got <= 0) break;
        delivered += got;
    }
    return delivered;
}

void BM_ImportThroughReader(benchmark::State& state) {
    const std::string& path = BenchFiles::Get().Minutes(static_cast<int>(state.range(0)));
    std::vector<float> block(kBlockFrameCount * kChannels);
    int64_t frames = 0;
    for (auto _ : state) {
        // Constructed inside the loop, so opening the file is part of the measured import.
        OpenReader open(path);
        frames += ReadToEnd(*open.reader.get(), block, open.frameCount);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// The file decoded by libmpg123 alone, to float, gapless off; the sample frames it gave.
int64_t DecodeWithLibrary(const std::string& path, std::vector<unsigned char>& buffer) {
    mpg123_init();
    int64_t frames = 0;
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // Clears the accepted output formats so that the one set next is the only one left. The
    // division by the size of a stereo float frame further down depends on it.
    mpg123_format_none(handle);
    mpg123_format(handle, kSampleRate, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(handle, path.c_str()) != MPG123_OK) std::abort();
    for (;;) {
        size_t done = 0;
        const int status = mpg123_read(handle, buffer.data(), buffer.size(), &done);
        // Added before the status is checked, since the call that reports the end can still carry
        // audio. A full buffer of 32,768 bytes is 32768 / 8 = 4096 frames.
        frames += static_cast<int64_t>(done / (sizeof(float) * kChannels));
        // MPG123_NEW_FORMAT only announces the output format, typically on the first read, and
        // decoding goes on after it. The end of the file and errors both leave the loop.
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT) break;
    }
    benchmark::DoNotOptimize(buffer.data());
    mpg123_close(handle);
    mpg123_delete(handle);
    return frames;
}

// The same file decoded by libmpg123 alone.
void BM_ImportRawLibrary(benchmark::State& state) {
    const std::string& path = BenchFiles::Get().Minutes(static_cast<int>(state.range(0)));
    std::vector<unsigned char> buffer(kBlockFrameCount * kChannels * sizeof(float));
    int64_t frames = 0;
    for (auto _ : state) frames += DecodeWithLibrary(path, buffer);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// Peak heap of one reader from before its creation to the end of the stream, against the heap of a
// libmpg123 handle that has decoded a frame (its own state).
void BM_ReaderPeakHeap(benchmark::State& state) {
    const std::string& path = BenchFiles::Get().Minutes(static_cast<int>(state.range(0)));
    std::vector<float> block(kBlockFrameCount * kChannels);
    size_t readerPeak = 0;
    for (auto _ : state) {
        // Taken after block is allocated, so the caller's buffer does not count towards the
        // reader.
        const size_t before = HeapInUse();
        OpenReader open(path);
        size_t peak = HeapInUse();
        for (int64_t delivered = 0; delivered < open.frameCount;) {
            const int32_t got = open.reader->Read(block.data(), kBlockFrameCount);
            if (got <= 0) break;
            delivered += got;
            // The heap is sampled after Open and between reads, so memory taken and freed within a
            // single call does not show up.
            peak = std::max(peak, HeapInUse());
        }
        readerPeak = peak - before;
    }

    mpg123_init();
    const size_t before = HeapInUse();
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD, 0);
    mpg123_format_none(handle);
    mpg123_format(handle, kSampleRate, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    mpg123_open_feed(handle);
    std::ifstream in(path, std::ios::binary);
    // A frame at this bit rate averages 1152 * 16000 / 44100, about 418 bytes, so these 1668 bytes
    // are just under four frames, enough to get the decoder going.
    std::vector<unsigned char> frame(4 * 417);
    in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    mpg123_feed(handle, frame.data(), frame.size());
    off_t number = 0;
    unsigned char* audio = nullptr;
    size_t audioByteCount = 0;
    // The first call reports the new format without audio; the loop calls again until the status
    // is something else.
    while (mpg123_decode_frame(handle, &number, &audio, &audioByteCount) == MPG123_NEW_FORMAT) {}
    const size_t libraryState = HeapInUse() - before;
    mpg123_delete(handle);

    state.counters["reader_peak_KiB"] = static_cast<double>(readerPeak) / 1024.0;
    state.counters["library_state_KiB"] = static_cast<double>(libraryState) / 1024.0;
    // Subtracted as doubles, because the unsigned difference would wrap if the reader's peak were
    // the smaller one.
    state.counters["beyond_library_KiB"] =
        (static_cast<double>(readerPeak) - static_cast<double>(libraryState)) / 1024.0;
}

// Seek plus one second of Read at a percentage of the 60-minute file; the frame walk is done before.
void BM_SeekAndReadOneSecond(benchmark::State& state) {
    OpenReader open(BenchFiles::Get().Minutes(60));
    // Multiplied before dividing so the percentage loses no precision, which needs 64 bits: an
    // hour is about 158.8 million frames, and 99 times that is about 15.7 billion.
    const int64_t position = open.frameCount * state.range(0) / 100;
    std::vector<float> block(kBlockFrameCount * kChannels);
    // Triggers the one-time walk here, outside the loop, so that the iterations time only later
    // seeks.
    if (open.reader->Seek(0) != 0) std::abort();
    for (auto _ : state) {
        open.reader->Seek(position);
        // With full reads, one second is ten blocks of 4096 frames and a last one of 3140, so
        // exactly 44,100 frames are asked for after each seek.
        for (int32_t delivered = 0; delivered < kSampleRate;)
            delivered += open.reader->Read(block.data(), std::min(kBlockFrameCount, kSampleRate - delivered));
        benchmark::DoNotOptimize(block.data());
    }
}

// The first seek of a reader walks the frame headers of the whole 60-minute file.
void BM_FirstSeekWalksTheFile(benchmark::State& state) {
    const std::string& path = BenchFiles::Get().Minutes(60);
    int64_t walkBytesRead = 0, fileByteCount = static_cast<int64_t>(std::filesystem::file_size(path));
    size_t heapGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new reader for each iteration, since a reader walks the file only on its first seek.
        OpenReader open(path);
        // Open reads from the stream as well; subtracting this leaves the bytes of the seek alone.
        const int64_t before = open.stream->BytesRead();
        const size_t heapBefore = HeapInUse();
        state.ResumeTiming();
        benchmark::DoNotOptimize(open.reader->Seek(open.frameCount / 2));
        state.PauseTiming();
        walkBytesRead = open.stream->BytesRead() - before;
        heapGrowth = HeapInUse() - heapBefore;
        state.ResumeTiming();
    }
    // About 1.0 means that the walk read the file once; a second pass would bring it near 2.0. The
    // value comes from the last iteration.
    state.counters["walk_bytes_per_file_byte"] =
        static_cast<double>(walkBytesRead) / static_cast<double>(fileByteCount);
    state.counters["kept_after_seek_KiB"] = static_cast<double>(heapGrowth) / 1024.0;
}

struct Clocks {
    double wall = 0, processor = 0;  // seconds
    static Clocks Now() {
        timespec wall{}, processor{};
        clock_gettime(CLOCK_MONOTONIC, &wall);
        // Counts the processor time of all threads in the process, so work done on decoder threads
        // is included; the wall clock alone would not show its cost.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processor);
        return {wall.tv_sec + wall.tv_nsec * 1e-9, processor.tv_sec + processor.tv_nsec * 1e-9};
    }
    Clocks operator-(const Clocks& other) const { return {wall - other.wall, processor - other.processor}; }
};

// In each iteration the library alone on one thread, then the reader asked for `range(1)` decoder threads
// (0: one per core; 2 as a machine of two cores would have them) on the same file: the ratios of their wall and
// processor times, side by side in one run.
void BM_DecoderThreadsAgainstLibrary(benchmark::State& state) {
    const std::string& path = BenchFiles::Get().Minutes(static_cast<int>(state.range(0)));
    std::vector<unsigned char> buffer(kBlockFrameCount * kChannels * sizeof(float));
    std::vector<float> block(kBlockFrameCount * kChannels);
    Clocks library, reader;
    for (auto _ : state) {
        const Clocks start = Clocks::Now();
        benchmark::DoNotOptimize(DecodeWithLibrary(path, buffer));
        const Clocks between = Clocks::Now();
        OpenReader open(path, state.range(1));
        benchmark::DoNotOptimize(ReadToEnd(*open.reader.get(), block, open.frameCount));
        const Clocks end = Clocks::Now();
        const Clocks l = between - start, r = end - between;
        library.wall += l.wall;
        library.processor += l.processor;
        reader.wall += r.wall;
        reader.processor += r.processor;
    }
    state.counters["library_wall_ms"] = 1000 * library.wall / static_cast<double>(state.iterations());
    state.counters["reader_wall_ms"] = 1000 * reader.wall / static_cast<double>(state.iterations());
    // Ratios of the sums over all iterations. If the library takes 2000 ms and the reader 500 ms,
    // this is 0.25; a processor_ratio of 1.1 beside it would mean four times the speed for a tenth
    // more processor work.
    state.counters["wall_ratio"] = reader.wall / library.wall;
    state.counters["processor_ratio"] = reader.processor / library.processor;
}

// Peak resident memory of the process while one reader imports the 60-minute file, from the memory it held
// before; the peak is reset through /proc/self/clear_refs.
size_t PeakResidentBytesWhile(const std::function<void()>& run) {
    // Hands free heap pages back to the system first. Pages left over from an earlier run would
    // otherwise raise the starting value and be reused without adding to the peak.
    malloc_trim(0);
    // Finds the line that starts with name and converts its kB figure to bytes: 5120 kB gives
    // 5,242,880. strtoull skips the padding and stops at the unit. A field that is not found
    // yields 0.
    const auto field = [](const char* name) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(name, 0) == 0)
                return static_cast<size_t>(std::strtoull(line.c_str() + std::strlen(name), nullptr, 10)) * 1024;
        return size_t{0};
    };
    // Sets the peak back to the current resident size. The temporary stream closes at the end of
    // the statement, so the write has reached the kernel before VmRSS is read.
    std::ofstream("/proc/self/clear_refs") << "5";
    const size_t before = field("VmRSS:");
    run();
    // VmHWM keeps the highest value since the reset, so it still holds the peak although run has
    // already released its reader.
    return field("VmHWM:") - before;
}

// The peak beyond one decoder: the reader with `range(0)` decoder threads against the reader without the key.
void BM_DecoderThreadsPeakMemory(benchmark::State& state) {
    const std::string& path = BenchFiles::Get().Minutes(60);
    // Allocated and zero-filled before either measurement, so its pages belong to the starting
    // value of both.
    std::vector<float> block(kBlockFrameCount * kChannels);
    size_t alone = 0, threaded = 0;
    for (auto _ : state) {
        alone = PeakResidentBytesWhile([&] {
            OpenReader open(path);
            ReadToEnd(*open.reader.get(), block, open.frameCount);
        });
        threaded = PeakResidentBytesWhile([&] {
            OpenReader open(path, state.range(0));
            ReadToEnd(*open.reader.get(), block, open.frameCount);
        });
    }
    state.counters["one_decoder_peak_MiB"] = static_cast<double>(alone) / (1 << 20);
    state.counters["threads_peak_MiB"] = static_cast<double>(threaded) / (1 << 20);
    state.counters["beyond_one_decoder_MiB"] = (static_cast<double>(threaded) - static_cast<double>(alone)) / (1 << 20);
}

}  // namespace

// The arguments are minutes and decoder threads. Real time governs the run length here because the
// default timer follows the processor time of the main thread and would miss the work of the
// decoder threads.
BENCHMARK(BM_DecoderThreadsAgainstLibrary)
    ->Args({60, 0})
    ->Args({4, 0})
    ->Args({60, 2})
    ->Args({4, 2})
    ->Args({60, 1})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
// The arguments are decoder thread counts. One iteration is enough, as the function reports the
// figures of its last pass and does not average.
BENCHMARK(BM_DecoderThreadsPeakMemory)->Arg(15)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportThroughReader)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ImportRawLibrary)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ReaderPeakHeap)->Arg(1)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SeekAndReadOneSecond)->Arg(1)->Arg(50)->Arg(99)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_FirstSeekWalksTheFile)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
