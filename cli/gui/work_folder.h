#pragma once
#include <memory>
#include <string>

namespace cli {

// A private temporary folder (mode 0700) for one run's uploads and products,
// removed with everything in it when the run ends. Files in it get names the
// program makes, never names from outside. Its name holds the process id, and
// the run holds a lock on a file in it, so that a later run can tell a folder
// that a killed run left behind.
class WorkFolder {
public:
    // Under $TMPDIR, else /tmp; null with a one-line reason when it cannot be made.
    static std::unique_ptr<WorkFolder> Create(std::string& error);
    // Removes the folders there that runs of this user left (their process is gone and their lock
    // free); the number removed. Folders it cannot tell are left alone.
    static int RemoveAbandoned();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& Path() const { return path_; }
    // The path of the folder's file `name`, which the caller made (no separators, no dots first).
    std::string FilePath(const std::string& name) const { return path_ + "/" + name; }
    // Writes a new file `name` (mode 0600) with `bytes`; false with a one-line reason.
    bool WritePrivateFile(const std::string& name, const std::string& bytes, std::string& error) const;

private:
    WorkFolder(std::string path, int lockDescriptor) : path_(std::move(path)), lockDescriptor_(lockDescriptor) {}
    std::string path_;
    int lockDescriptor_;
};

}  // namespace cli
