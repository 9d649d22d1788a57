#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/files/failure.h"

namespace cli {

// An input opened once: a file, or "-" for standard input. A pipe, FIFO or
// terminal is read to its end into a scratch file first, since the readers
// seek, up to a limit: the given one, else the free space of the scratch
// file's folder less a margin. The descriptor stays open until the input is destroyed.
class InputFile {
public:
    static constexpr const char* kStandardStream = "-";

    // Null with the failure's kind and a one-line reason (missing, unreadable, a folder, longer than the spool
    // limit, interrupted while waiting or reading).
    static std::unique_ptr<InputFile> Open(const std::string& path, Failure& failure,
                                           std::optional<uint64_t> spoolLimitBytes = std::nullopt);
    // The same for callers that tell the reason alone.
    static std::unique_ptr<InputFile> Open(const std::string& path, std::string& error,
                                           std::optional<uint64_t> spoolLimitBytes = std::nullopt);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int Descriptor() const { return descriptor_; }
    // As messages name it: the path, or "standard input".
    const std::string& Name() const { return name_; }
    // Read into a scratch file: it cannot be opened again, so it is kept open until used.
    bool Spooled() const { return spooled_; }

private:
    InputFile(int descriptor, std::string name, bool spooled)
        : descriptor_(descriptor), name_(std::move(name)), spooled_(spooled) {}
    int descriptor_;
    std::string name_;
    bool spooled_;
};

}  // namespace cli
