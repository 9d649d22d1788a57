#pragma once
#include <cstdint>
#include <set>

#include "apphost/host_object.h"
#include "base/ref_ptr.h"
#include "host/host_stream.h"

namespace apphost {

// Wraps a stream and spoils chosen calls, to test what callers do with failures.
// Calls of each kind (read, write, seek) are numbered from 1. A failed call
// moves nothing and returns a failure code; a shortened call moves fewer bytes
// (half of those asked, or `keptByteCount`) and still returns 0. Tell passes through.
class FaultyStream final : public HostObject<IHostStream> {
public:
    explicit FaultyStream(RefPtr<IHostStream> inner);

    void FailRead(int n) { failedReads_.insert(n); }
    void ShortenRead(int n) { shortenedReads_.insert(n); }
    void FailWrite(int n) { failedWrites_.insert(n); }
    void ShortenWrite(int n) { shortenedWrites_.insert(n); }
    void FailSeek(int n) { failedSeeks_.insert(n); }
    // How many bytes a shortened call moves; below 0 (the default) means half of those asked.
    void SetKeptByteCount(int32_t keptByteCount) { keptByteCount_ = keptByteCount; }
    // Every read moves at most this many bytes, as a pipe or a network stream may; 0 (the default) for no limit.
    void LimitEveryRead(int32_t maxByteCount) { readLimitByteCount_ = maxByteCount; }
    // What a read that moves nothing (at the end) returns: hosts answer 0 or a failure such as 1.
    void AnswerEmptyReadsWith(tresult result) { emptyReadResult_ = result; }

    int ReadCalls() const { return readCalls_; }
    int WriteCalls() const { return writeCalls_; }
    int SeekCalls() const { return seekCalls_; }
    // Bytes that all reads moved.
    int64_t ReadByteCount() const { return readByteCount_; }

    tresult Read(void* buffer, int32_t byteCount, int32_t* bytesRead) override;
    tresult Write(const void* buffer, int32_t byteCount, int32_t* bytesWritten) override;
    tresult Seek(int64_t offset, int32_t origin, int64_t* position) override;
    tresult Tell(int64_t* position) override;

private:
    int32_t Shortened(int32_t byteCount) const;

    RefPtr<IHostStream> inner_;
    std::set<int> failedReads_, shortenedReads_, failedWrites_, shortenedWrites_, failedSeeks_;
    int32_t keptByteCount_ = -1;
    int32_t readLimitByteCount_ = 0;
    tresult emptyReadResult_ = kResultOk;
    int readCalls_ = 0;
    int writeCalls_ = 0;
    int seekCalls_ = 0;
    int64_t readByteCount_ = 0;
};

}  // namespace apphost
