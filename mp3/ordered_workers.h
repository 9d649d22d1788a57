#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "mp3/thread_starter.h"

// Threads that run numbered jobs; the caller takes the results by number, in the order it chooses. The
// threads that could be started run the jobs: none at all leaves ThreadCount() at 0 and Submit refusing, so
// that the caller does the work itself. The destructor stops the threads, joins them and drops every job and
// result.
template <typename Job, typename Result>
class OrderedWorkers {
public:
    using Work = std::function<Result(Job&&)>;

    OrderedWorkers(int32_t threadCount, Work work, const ThreadStarter& starter = StartThread)
        : work_(std::move(work)) {
        try {
            threads_.reserve(static_cast<size_t>(std::max(threadCount, 0)));
            for (int32_t i = 0; i < threadCount; ++i) threads_.push_back(starter([this] { Run(); }));
        } catch (const std::exception&) {  // std::system_error for a thread, std::bad_alloc
            // A process short of threads keeps those it has.
        }
    }
    ~OrderedWorkers() { Stop(); }
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    int32_t ThreadCount() const { return static_cast<int32_t>(threads_.size()); }

    // False when there is no thread, the number is taken or memory ran out; the job is then dropped. With
    // `wake` false no worker is woken for it (jobs submitted together, then WakeAll): a woken thread may take
    // the caller's processor.
    bool Submit(int64_t number, Job job, bool wake = true) {
        if (threads_.empty()) return false;
        try {
            std::lock_guard lock(mutex_);
            // The result's place is made here, so a finished job needs no memory to report.
            const auto [slot, added] = results_.try_emplace(number);
            if (!added) return false;
            try {
                jobs_.emplace_back(number, std::move(job));
            } catch (const std::bad_alloc&) {
                results_.erase(slot);
                return false;
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (wake) jobAdded_.notify_one();
        return true;
    }

    void WakeAll() { jobAdded_.notify_all(); }

    // The result of job `number`, waiting for it to run; nothing for a number never submitted.
    std::optional<Result> Take(int64_t number) {
        std::unique_lock lock(mutex_);
        const auto found = results_.find(number);
        if (found == results_.end()) return std::nullopt;
        awaited_ = number;
        resultAdded_.wait(lock, [&] { return found->second.has_value(); });
        std::optional<Result> result = std::move(found->second);
        results_.erase(found);
        return result;
    }

private:
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        jobAdded_.notify_all();
        threads_.clear();  // joins each
    }

    void Run() {
        for (;;) {
            std::pair<int64_t, Job> job;
            {
                std::unique_lock lock(mutex_);
                jobAdded_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            Result result;
            try {
                result = work_(std::move(job.second));
            } catch (const std::exception&) {
                result = Result{};
            }
            bool awaited = false;
            {
                std::lock_guard lock(mutex_);
                results_.find(job.first)->second = std::move(result);
                awaited = job.first == awaited_;
            }
            if (awaited) resultAdded_.notify_all();
        }
    }

    Work work_;
    std::mutex mutex_;
    // Plain ones and a flag, as a stop token's wait hung under Wine's runtime; apart, so that a job wakes one
    // worker and a result the taker only.
    std::condition_variable jobAdded_;
    std::condition_variable resultAdded_;
    bool stopping_ = false;
    int64_t awaited_ = -1;  // the result Take waits for: only its worker wakes the taker
    std::deque<std::pair<int64_t, Job>> jobs_;
    std::map<int64_t, std::optional<Result>> results_;  // from Submit until Take
    std::vector<std::jthread> threads_;                 // last: joined before the state they use goes
};
