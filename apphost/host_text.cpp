#include "apphost/host_text.h"

#include "base/platform/platform.h"

namespace apphost {

const char16_t* HostText::AssignText8(const char* text) {
    text_.clear();
    if (text) {
        // Module messages are UTF-8; bytes that are not are taken one by one.
        std::u16string wide;
        const std::string bytes(text);
        if (platform::MultiByteToWide(platform::kCodePageUtf8, bytes.data(), bytes.size(), wide)) text_ = wide;
        else for (unsigned char c : bytes) text_.push_back(c);
    }
    return text_.c_str();
}

}  // namespace apphost
