#pragma once
#include <string>

namespace apphost {

// An open shared library; closed on destruction. The one seam between the
// system's loader and the host.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // False with a reason in `error` when the file cannot be loaded.
    bool Open(const std::string& path, std::string& error);
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace apphost
