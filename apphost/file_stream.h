#pragma once
#include <cstdint>
#include <string>

#include "apphost/file_descriptor.h"
#include "apphost/host_object.h"
#include "base/ref_ptr.h"
#include "host/host_stream.h"

namespace apphost {

// A byte stream over a file, with 64-bit offsets. The file is closed with the last reference.
class FileStream final : public HostObject<IHostStream> {
public:
    using Mode = file_descriptor::OpenMode;

    // Null with a one-line reason in `error` when the file cannot be opened.
    static RefPtr<FileStream> Open(const std::string& path, Mode mode, std::string& error);

    ~FileStream() override;

    tresult Read(void* buffer, int32_t byteCount, int32_t* bytesRead) override;
    tresult Write(const void* buffer, int32_t byteCount, int32_t* bytesWritten) override;
    tresult Seek(int64_t offset, int32_t origin, int64_t* position) override;
    tresult Tell(int64_t* position) override;

private:
    explicit FileStream(int descriptor);

    int descriptor_;
};

}  // namespace apphost
