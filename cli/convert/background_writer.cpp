/*
 * A ring of blocks passes from the caller's thread in Put to the writing thread in Run. One mutex
 * guards the indices, count and flags, and one condition variable serves both sides. Drain has to
 * come before destruction if the queued blocks are to be written.
 */
#include "cli/convert/background_writer.h"

namespace cli {

BackgroundWriter::BackgroundWriter(PcmWriter& writer) : writer_(writer) {
    thread_ = std::thread([this] { Run(); });
}

BackgroundWriter::~BackgroundWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool BackgroundWriter::Put(const float* frames, int64_t frameCount) {
    size_t index = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A failure also ends the wait, so the caller learns of it even with the ring full.
        changed_.wait(lock, [this] { return failed_ || queued_ < kBlockCount; });
        if (failed_) return false;
        index = nextToFill_;
    }
    // A free block is the caller's alone until it is counted into the queue.
    writer_.Convert(frames, frameCount, blocks_[index]);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The index moves only after the conversion, so Put is for one thread at a time.
        nextToFill_ = (nextToFill_ + 1) % kBlockCount;
        ++queued_;
    }
    changed_.notify_all();
    return true;
}

bool BackgroundWriter::Drain(std::string& error) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queued_ == 0; });
    if (failed_) error = error_;
    return !failed_;
}

void BackgroundWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || queued_ > 0; });
        // Checked before the queue, which is why waiting blocks are dropped.
        if (stopping_) return;
        const size_t index = nextToWrite_;
        // The block is the writer's alone until it is counted out of the queue.
        if (!failed_) {
            // Unlocked during the write so that Put can fill another block meanwhile.
            lock.unlock();
            std::string error;
            const bool written = writer_.WriteConverted(blocks_[index], error);
            lock.lock();
            if (!written) {
                failed_ = true;
                error_ = error;
            }
        }
        nextToWrite_ = (nextToWrite_ + 1) % kBlockCount;
        // Counted out even after a failure, unwritten, so that Drain still sees the queue reach 0.
        --queued_;
        changed_.notify_all();
    }
}

}  // namespace cli
