#pragma once
#include <string>

#include "apphost/host_object.h"
#include "host/host_stream.h"

namespace cli {

// A host stream over an open file descriptor (borrowed: the owner closes it).
// It keeps the system's reason for the first failed read, write or seek, so that
// a full disk or a failing drive can be told to the user in words.
class DescriptorStream final : public apphost::HostObject<IHostStream> {
public:
    explicit DescriptorStream(int descriptor) : HostObject(kIUnknownBaseId), descriptor_(descriptor) {}

    tresult Read(void* buffer, int32_t byteCount, int32_t* bytesRead) override;
    tresult Write(const void* buffer, int32_t byteCount, int32_t* bytesWritten) override;
    tresult Seek(int64_t offset, int32_t origin, int64_t* position) override;
    tresult Tell(int64_t* position) override;

    bool Failed() const { return failureErrno_ != 0; }
    // The first failed read, write or seek in words, empty when none failed.
    std::string FailureText() const;

private:
    int descriptor_;
    int failureErrno_ = 0;
};

}  // namespace cli
