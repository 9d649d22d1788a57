#pragma once
#include <memory>
#include <string>

namespace cli {

// A new file that appears under its name only when complete. Where the system
// can, it is written without a name in the target's folder and linked into
// place by Commit; else as a hidden temporary file there, renamed by Commit.
// Until then an existing file of that name stays as it was; without Commit
// nothing is left. A target that is a symbolic link is written through: the
// file it points at is replaced, the link stays.
class AtomicOutput {
public:
    static std::unique_ptr<AtomicOutput> Create(const std::string& targetPath, std::string& error);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    int Descriptor() const { return descriptor_; }

    // Flushes the data to the disk and puts the file in place, replacing a file
    // of that name only when `replaceExisting`; false with a message on failure
    // or once the program is interrupted (unless kept through it).
    bool Commit(bool replaceExisting, std::string& error);
    // For a file that a signal should not stop: the preferences saved on the way out.
    void KeepThroughInterruption() { keptThroughInterruption_ = true; }

private:
    AtomicOutput(std::string targetPath, std::string temporaryPath, int descriptor)
        : targetPath_(std::move(targetPath)), temporaryPath_(std::move(temporaryPath)), descriptor_(descriptor) {}

    std::string targetPath_;     // the file written, symbolic links followed
    std::string temporaryPath_;  // empty while the file has no name
    int descriptor_;
    bool committed_ = false;
    bool keptThroughInterruption_ = false;
};

}  // namespace cli
