#pragma once
#include <cstdint>
#include <vector>

#include "apphost/host_object.h"
#include "host/host_stream.h"

namespace apphost {

// A byte stream in memory. Writing past the end grows it (a gap left by a seek
// beyond the end reads as zeros); a read at the end delivers fewer bytes and
// still succeeds, as a file does.
class MemoryStream final : public HostObject<IHostStream> {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes = {});

    tresult Read(void* buffer, int32_t byteCount, int32_t* bytesRead) override;
    tresult Write(const void* buffer, int32_t byteCount, int32_t* bytesWritten) override;
    tresult Seek(int64_t offset, int32_t origin, int64_t* position) override;
    tresult Tell(int64_t* position) override;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

}  // namespace apphost
