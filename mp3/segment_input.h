#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// One segment's input as the owner's thread adds it, block by block, and its worker takes it: a segment's
// encoder starts as soon as its first block is there, so the input held is only what no encoder has taken
// yet, not whole segments.
class SegmentInput {
public:
    // False without memory.
    bool Add(std::vector<float>&& chunk);
    // No more blocks; `last`: the input ends the stream.
    void Close(bool last);
    // Wakes the worker with nothing more: the encoding is given up.
    void Abandon();

    // The next block, waiting for it; nothing once the input is closed and taken, or abandoned.
    std::optional<std::vector<float>> Next();
    // After Next gave nothing: the input ended the stream.
    bool Last();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<float>> chunks_;
    bool closed_ = false;
    bool last_ = false;
    bool abandoned_ = false;
};
