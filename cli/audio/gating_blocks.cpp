/*
 * Cuts a stream of interleaved float frames into overlapping batches and turns each into block
 * energies and channel peaks, from which a gated loudness is worked out. Add fills one batch while
 * at most one other runs in the background; a full batch goes to Dispatch, which first collects
 * the one before it, since the filter state has to pass from batch to batch. Within a batch the
 * channels are filtered first, then the chunks are summed. Collect appends results in stream
 * order, so call Finish before reading peaks or loudness.
 */
#include "cli/audio/gating_blocks.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace cli {

namespace {

// libebur128's default channel map: 1.41 for the surround channels, 0 for the LFE and those past the sixth.
double ChannelWeight(int32_t channelCount, int32_t channel) {
    // With four or five channels there is no LFE slot, so the last two count as surround. In the
    // other layouts index 3 gets 0 and drops out of the loudness, though its peak is still
    // measured.
    if (channelCount == 4) return channel < 2 ? 1.0 : 1.41;
    if (channelCount == 5) return channel < 3 ? 1.0 : 1.41;
    switch (channel) {
        case 0:
        case 1:
        case 2: return 1.0;
        case 4:
        case 5: return 1.41;
        default: return 0.0;
    }
}

constexpr int64_t kChunkHops = 32;
constexpr int64_t kBlockHops = 4;

}  // namespace

// A fixed stretch of 32 hops, written by one worker alone. Blocks below the absolute gate leave no
// entry in energies, so an index there is not a block number.
struct GatingBlocks::Chunk {
    int64_t index = 0;
    int64_t end = 0;  // one past its last frame
    std::vector<double> energies;
    std::vector<double> peaks;
};

// The destructor joins because destroying a joinable std::thread ends the program, and the job
// still uses the buffers declared here.
struct GatingBlocks::Batch {
    ~Batch() {
        if (job.joinable()) job.join();
    }
    int64_t firstChunk = 0;
    int64_t start = 0;  // the frame input begins with, where the filter's state is known
    int64_t end = 0;
    int64_t nextStart = 0;
    std::vector<float> input;
    std::vector<double> filtered;
    std::vector<KWeighting::State> startState;
    std::vector<KWeighting::State> endState;  // at nextStart
    std::vector<Chunk> chunks;
    std::thread job;
};

GatingBlocks::GatingBlocks(int32_t channelCount, int32_t sampleRate, unsigned threadCount)
    : channelCount_(channelCount), threadCount_(std::max(1u, threadCount)), weighting_(sampleRate) {
    for (int32_t c = 0; c < channelCount; ++c) weights_.push_back(ChannelWeight(channelCount, c));
    hop_ = (int64_t(sampleRate) + 5) / 10;
    ring_ = int64_t(sampleRate) * 400 / 1000;
    // Rounds up to whole hops. At 11025 Hz the hop is 1103 and the ring 4410, which leaves 1101,
    // so the ring becomes 4412.
    if (ring_ % hop_) ring_ = ring_ + hop_ - ring_ % hop_;
    chunkFrames_ = kChunkHops * hop_;
    overlapFrames_ = (kBlockHops - 1) * hop_;
    peaks_.assign(size_t(channelCount), 0.0);
    state_.assign(size_t(channelCount), KWeighting::State{});
    filling_ = std::make_unique<Batch>();
    filling_->input.reserve(size_t(int64_t(threadCount_) * chunkFrames_) * size_t(channelCount_));
}

// Defined here, where Batch is complete. running_ is declared after the weights and the filter, so
// it is destroyed, and its thread joined, while those still exist.
GatingBlocks::~GatingBlocks() = default;

void GatingBlocks::Add(const float* frames, size_t frameCount) {
    const size_t stride = size_t(channelCount_);
    while (frameCount > 0) {
        // Taken anew on each pass, because Dispatch replaces filling_.
        Batch& batch = *filling_;
        const int64_t have = batch.start + int64_t(batch.input.size() / stride);
        const int64_t batchEnd = (batch.firstChunk + int64_t(threadCount_)) * chunkFrames_;
        const size_t take = size_t(std::min<int64_t>(int64_t(frameCount), batchEnd - have));
        batch.input.insert(batch.input.end(), frames, frames + take * stride);
        frames += take * stride;
        frameCount -= take;
        if (have + int64_t(take) == batchEnd) Dispatch();
    }
}

void GatingBlocks::Finish() {
    Batch& batch = *filling_;
    // A batch holding only the overlap has nothing new: the blocks ending there were already
    // summed by the batch before.
    if (batch.start + int64_t(batch.input.size() / size_t(channelCount_)) > batch.firstChunk * chunkFrames_) Dispatch();
    if (running_) Collect(*running_);
    running_.reset();
}

void GatingBlocks::Dispatch() {
    std::unique_ptr<Batch> batch = std::move(filling_);
    batch->end = batch->start + int64_t(batch->input.size() / size_t(channelCount_));
    // Counted from the batch's nominal end, so a short last batch may end before it. At 44.1 kHz
    // with 4 threads the first batch ends at 564480 and the next starts at 551250, three hops of
    // 4410 earlier.
    batch->nextStart = (batch->firstChunk + int64_t(threadCount_)) * chunkFrames_ - overlapFrames_;
    for (int64_t k = batch->firstChunk; k * chunkFrames_ < batch->end; ++k) {
        Chunk chunk;
        chunk.index = k;
        chunk.end = std::min((k + 1) * chunkFrames_, batch->end);
        batch->chunks.push_back(std::move(chunk));
    }
    // The filter goes on from where the batch before left it.
    std::unique_ptr<Batch> spare;
    if (running_) {
        Collect(*running_);
        spare = std::move(running_);
    }
    batch->startState = state_;
    batch->endState.assign(size_t(channelCount_), KWeighting::State{});
    // The Batch itself stays in place when its unique_ptr moves into running_, so the thread's
    // pointer holds.
    Batch* owned = batch.get();
    bool started = false;
    if (threadCount_ > 1) {
        try {
            batch->job = std::thread([this, owned] { Run(*owned); });
            started = true;
        } catch (const std::system_error&) {}
    }
    // Without a thread the batch is worked through here, and Collect later finds nothing to join.
    if (!started) Run(*batch);
    // The next batch starts with the frames its first blocks reach back to, in the buffers of the one
    // collected (the pages stay mapped).
    std::unique_ptr<Batch> next = spare ? std::move(spare) : std::make_unique<Batch>();
    next->chunks.clear();
    next->firstChunk = batch->firstChunk + int64_t(threadCount_);
    next->start = batch->nextStart;
    next->input.reserve(size_t(int64_t(threadCount_) * chunkFrames_ + overlapFrames_) * size_t(channelCount_));
    next->input.clear();
    if (batch->end > next->start) {
        const size_t offset = size_t(next->start - batch->start) * size_t(channelCount_);
        // The job may be running by now, but it only reads input, so copying from it at the same
        // time is no race.
        next->input.assign(batch->input.begin() + ptrdiff_t(offset), batch->input.end());
    }
    filling_ = std::move(next);
    running_ = std::move(batch);
}

// Must run once per batch, in stream order: it appends energies and hands on the filter state.
void GatingBlocks::Collect(Batch& batch) {
    if (batch.job.joinable()) batch.job.join();
    for (const Chunk& chunk : batch.chunks) {
        energies_.insert(energies_.end(), chunk.energies.begin(), chunk.energies.end());
        for (size_t c = 0; c < peaks_.size(); ++c) peaks_[c] = std::max(peaks_[c], chunk.peaks[c]);
    }
    state_ = batch.endState;
}

namespace {

// Runs work(i) for i in [0, count), on threads when allowed; the caller's thread takes the last.
template <typename Work>
void RunAll(size_t count, bool threaded, const Work& work) {
    // Joining before the return keeps the references to work valid. If a thread cannot start, the
    // caller does all the remaining items.
    std::vector<std::thread> threads;
    size_t i = 0;
    for (; threaded && i + 1 < count; ++i) {
        try {
            threads.emplace_back([&work, i] { work(i); });
        } catch (const std::system_error&) {
            break;
        }
    }
    for (; i < count; ++i) work(i);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace

void GatingBlocks::Run(Batch& batch) const {
    const size_t stride = size_t(channelCount_);
    batch.filtered.resize(size_t(batch.end - batch.start) * stride);  // the channels left out are never read
    std::vector<size_t> used;
    for (size_t c = 0; c < stride; ++c)
        if (weights_[c] != 0.0) used.push_back(c);  // libebur128 does not filter the others
    const bool threaded = threadCount_ > 1;
    // Must finish before the sums, which read the filtered samples. Channels write separate
    // interleaved slots, so they need no lock.
    RunAll(used.size(), threaded, [&](size_t i) { FilterChannel(batch, used[i]); });
    RunAll(batch.chunks.size(), threaded, [&](size_t i) { Sum(batch, batch.chunks[i]); });
}

void GatingBlocks::FilterChannel(Batch& batch, size_t channel) const {
    const size_t stride = size_t(channelCount_);
    KWeighting::State state = batch.startState[channel];
    // The filter pauses at nextStart to save its state, then goes on through the overlap. The next
    // batch filters those frames again from that saved state.
    const int64_t stop = std::min(batch.nextStart, batch.end);
    weighting_.Filter(batch.input.data(), size_t(stop - batch.start), channelCount_, int32_t(channel), state,
                      batch.filtered.data());
    batch.endState[channel] = state;
    const size_t offset = size_t(stop - batch.start) * stride;
    weighting_.Filter(batch.input.data() + offset, size_t(batch.end - stop), channelCount_, int32_t(channel), state,
                      batch.filtered.data() + offset);
}

void GatingBlocks::Sum(const Batch& batch, Chunk& chunk) const {
    const size_t stride = size_t(channelCount_);
    const int64_t own = chunk.index * chunkFrames_;
    chunk.peaks.assign(stride, 0.0);
    for (size_t c = 0; c < stride; ++c) {
        double peak = 0.0;
        for (int64_t t = own; t < chunk.end; ++t) {
            const double sample = double(batch.input[size_t(t - batch.start) * stride + c]);
            if (std::max(sample, -sample) > peak) peak = std::max(sample, -sample);
        }
        chunk.peaks[c] = peak;
    }

    // libebur128's block sums: its ring of filtered samples read from slot 0 when the block wraps around it.
    const double gate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
    const int64_t blockFrames = kBlockHops * hop_;
    const double* filtered = batch.filtered.data();
    auto channelSum = [&](int64_t from, int64_t to, size_t c, double sum) {
        for (int64_t t = from; t < to; ++t) {
            const double y = filtered[size_t(t - batch.start) * stride + c];
            sum += y * y;
        }
        return sum;
    };
    // e is one past a block's last frame, and a block belongs to the chunk its end falls in. Chunk
    // 0 starts at the first full block, so it has up to 29 blocks and later ones up to 32; a
    // stream under four hops gives none.
    for (int64_t e = chunk.index == 0 ? blockFrames : own + hop_; e <= chunk.end; e += hop_) {
        int64_t slot = e % ring_;
        if (slot == 0) slot = ring_;
        double sum = 0.0;
        for (size_t c = 0; c < stride; ++c) {
            if (weights_[c] == 0.0) continue;
            double channel = 0.0;
            // The newer part is summed first and its total carried on, as the order of additions
            // affects rounding. At 44.1 kHz, e = 22050 gives slot 4410: frames 17640 to 22049 come
            // first, then 4410 to 17639.
            if (slot < blockFrames) channel = channelSum(e - blockFrames, e - slot, c, channelSum(e - slot, e, c, 0.0));
            else channel = channelSum(e - blockFrames, e, c, 0.0);
            if (weights_[c] != 1.0) channel *= weights_[c];
            sum += channel;
        }
        sum /= double(blockFrames);
        if (sum >= gate) chunk.energies.push_back(sum);
    }
}

// Blocks of all streams are pooled, so longer streams weigh more. Energies 1.0 and 0.01 average
// 0.505, the relative gate is 0.0505, only 1.0 remains, and the result is -0.691.
std::optional<double> GatingBlocks::GatedLoudness(const std::vector<const GatingBlocks*>& streams) {
    // libebur128's ebur128_gated_loudness over its block lists, in the same order of additions.
    double relative = 0.0;
    size_t count = 0;
    for (const GatingBlocks* stream : streams)
        for (const double z : stream->energies_) {
            ++count;
            relative += z;
        }
    // Silence or a stream too short for a block ends here, before the division by zero.
    if (!count) return std::nullopt;
    relative /= double(count);
    relative *= std::pow(10.0, -10.0 / 10.0);
    double gated = 0.0;
    count = 0;
    for (const GatingBlocks* stream : streams)
        for (const double z : stream->energies_)
            if (z >= relative) {
                ++count;
                gated += z;
            }
    if (!count) return std::nullopt;
    gated /= double(count);
    const double loudness = 10 * (std::log(gated) / std::log(10.0)) - 0.691;
    // Infinite samples can make the energy infinite; that counts as no loudness.
    if (!std::isfinite(loudness)) return std::nullopt;
    return loudness;
}

}  // namespace cli
