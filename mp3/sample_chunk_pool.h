#pragma once
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

// Blocks of interleaved samples, all of one size, that go round between the owner's thread, which fills
// them with the host's input, and the workers, which hand each back as soon as their encoder has taken it.
// At most `chunkLimit` are out at once: that bounds the input held, whatever the segments' lengths and the
// thread count. Blocks are made on first need and kept, so the memory is set once and not scattered over
// the allocator's arenas while the stream lasts.
class SampleChunkPool {
public:
    SampleChunkPool(size_t chunkSampleCount, size_t chunkLimit)
        : chunkSampleCount_(chunkSampleCount), chunkLimit_(chunkLimit) {}

    size_t ChunkSampleCount() const { return chunkSampleCount_; }
    // An empty block with room for ChunkSampleCount() samples; nothing while all are out or without memory.
    std::optional<std::vector<float>> Take();
    // Returns the blocks now spare.
    size_t Give(std::vector<float>&& chunk);
    // Whether `count` blocks can be had.
    bool Available(size_t count);

private:
    const size_t chunkSampleCount_;
    const size_t chunkLimit_;
    std::mutex mutex_;
    std::vector<std::vector<float>> spare_;
    size_t madeCount_ = 0;
};
