#pragma once
#include <memory>
#include <string>

namespace cli {

// A new file that appears under its name only when complete: it is written as a
// temporary file in the target's folder and renamed over the target by Commit.
// Until then an existing file of that name stays as it was; without Commit the
// temporary file is removed.
class AtomicOutput {
public:
    static std::unique_ptr<AtomicOutput> Create(const std::string& targetPath, std::string& error);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    int Descriptor() const { return descriptor_; }

    // Flushes the data to the disk and renames; false with a message on failure.
    bool Commit(std::string& error);

private:
    AtomicOutput(std::string targetPath, std::string temporaryPath, int descriptor)
        : targetPath_(std::move(targetPath)), temporaryPath_(std::move(temporaryPath)), descriptor_(descriptor) {}

    std::string targetPath_;
    std::string temporaryPath_;
    int descriptor_;
    bool committed_ = false;
};

}  // namespace cli
