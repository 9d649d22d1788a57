#include <dlfcn.h>

#include "apphost/dynamic_library.h"

namespace apphost {

DynamicLibrary::~DynamicLibrary() {
    if (handle_) dlclose(handle_);
}

bool DynamicLibrary::Open(const std::string& path, std::string& error) {
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
    // A name without a slash would be searched on the library path, not taken as a file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = dlerror();
        error = reason ? reason : "cannot load " + path;
        return false;
    }
    return true;
}

void* DynamicLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace apphost
