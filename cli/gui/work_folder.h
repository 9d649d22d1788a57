#pragma once
#include <memory>
#include <string>

namespace cli {

// A private temporary folder (mode 0700) for one run's uploads and products,
// removed with everything in it when the run ends. Files in it get names the
// program makes, never names from outside.
class WorkFolder {
public:
    // Under $TMPDIR, else /tmp; null with a one-line reason when it cannot be made.
    static std::unique_ptr<WorkFolder> Create(std::string& error);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& Path() const { return path_; }
    // The path of the folder's file `name`, which the caller made (no separators, no dots first).
    std::string FilePath(const std::string& name) const { return path_ + "/" + name; }

private:
    explicit WorkFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace cli
