/*
 * Runs segment jobs on worker threads and keeps each result until it is taken by segment number.
 * Submit makes an empty entry in results_ and queues the job, a worker's Run fills the entry, and
 * Take removes it. Without threads, Submit does the work itself before it returns.
 */
#include "mp3/segment_workers.h"

#include <algorithm>
#include <system_error>

SegmentWorkers::SegmentWorkers(int32_t threadCount, Work work, const ThreadStarter& starter) : work_(std::move(work)) {
    try {
        threads_.reserve(static_cast<size_t>(std::max(threadCount, 0)));
        for (int32_t i = 0; i < threadCount; ++i) threads_.push_back(starter([this] { Run(); }));
    } catch (const std::exception&) {  // std::system_error for a thread, std::bad_alloc
        // A process short of threads keeps those it has: the jobs run on the caller's thread instead.
        Stop();
        // Stop has joined the threads that did start, so threads_ is empty and Submit takes its
        // path without workers.
        stopping_ = false;
    }
}

SegmentWorkers::~SegmentWorkers() { Stop(); }

void SegmentWorkers::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    threads_.clear();  // joins each
}

bool SegmentWorkers::Submit(SegmentJob job) {
    try {
        std::unique_lock lock(mutex_);
        // The result's place is made here, so a finished job needs no memory to report.
        const auto [slot, added] = results_.try_emplace(job.segment);
        if (!added) return false;
        if (threads_.empty()) {
            // The mutex is released during the work, since a call to Notify from within it would
            // otherwise lock it a second time.
            lock.unlock();
            const int64_t segment = job.segment;
            SegmentResult result = RunJob(std::move(job));
            lock.lock();
            results_.find(segment)->second = std::move(result);
            return true;
        }
        try {
            jobs_.push_back(std::move(job));
        } catch (const std::bad_alloc&) {
            // An entry without a job would never be filled: a waiting Take would not return, and
            // submitting the segment again would be refused as a duplicate.
            results_.erase(slot);
            throw;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Idle workers and callers waiting for results share this condition, so waking just one could
    // reach a thread that has no use for the job.
    changed_.notify_all();
    return true;
}

std::optional<SegmentResult> SegmentWorkers::Take(int64_t segment, bool wait) {
    std::unique_lock lock(mutex_);
    const auto found = results_.find(segment);
    if (found == results_.end()) return std::nullopt;  // never submitted
    if (wait) changed_.wait(lock, [&] { return found->second.has_value(); });
    if (!found->second) return std::nullopt;
    SegmentResult result = std::move(*found->second);
    results_.erase(found);
    return result;
}

void SegmentWorkers::WaitFor(int64_t segment, const std::function<bool()>& ready) {
    std::unique_lock lock(mutex_);
    const auto found = results_.find(segment);
    // ready runs with the mutex held, so it must not call this object's locking methods; whoever
    // changes what it tests must call Notify afterwards.
    changed_.wait(lock, [&] { return ready() || found == results_.end() || found->second.has_value(); });
}

void SegmentWorkers::Notify() {
    { std::lock_guard lock(mutex_); }  // a waiter between its check and its wait gets the notification
    changed_.notify_all();
}

SegmentResult SegmentWorkers::RunJob(SegmentJob&& job) {
    const int64_t segment = job.segment;
    SegmentResult result;
    try {
        result = work_(std::move(job));
    } catch (const std::exception&) {
        // An empty result still fills the entry, so a job that throws ends the wait in Take.
        result = SegmentResult{};
    }
    result.segment = segment;
    return result;
}

void SegmentWorkers::Run() {
    for (;;) {
        SegmentJob job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // Stopping comes before queued jobs, which are then left unrun.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        const int64_t segment = job.segment;
        SegmentResult result = RunJob(std::move(job));
        {
            std::lock_guard lock(mutex_);
            // The entry is still there, because Take erases only entries that have been filled.
            results_.find(segment)->second = std::move(result);
        }
        changed_.notify_all();
    }
}
