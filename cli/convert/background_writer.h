#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/files/pcm_file.h"

namespace cli {

// Writes blocks of samples through a PcmWriter on a thread of its own: the caller's thread converts each block
// (quantizes it), the writing thread hands it to libsndfile and the system, so that writing one block overlaps
// reading and converting the next. Blocks are written in the order they come; a few wait at most.
class BackgroundWriter {
public:
    explicit BackgroundWriter(PcmWriter& writer);
    // Blocks not yet written are dropped.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Converts the frames into a block once one is free and hands it to the writing thread; false once a write
    // has failed.
    bool Put(const float* frames, int64_t frameCount);
    // Waits until every block handed over is written; false with the first failed write's reason.
    bool Drain(std::string& error);

private:
    static constexpr size_t kBlockCount = 3;
    void Run();

    PcmWriter& writer_;
    PcmBlock blocks_[kBlockCount];
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t nextToFill_ = 0, nextToWrite_ = 0;
    size_t queued_ = 0;  // handed over and not yet written, the one being written included
    bool failed_ = false, stopping_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace cli
