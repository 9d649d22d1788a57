#include "apphost/host_text.h"

#include <string_view>

#include "base/platform/platform.h"

namespace apphost {

const char16_t* HostText::AssignText8(const char* text) {
    text_.clear();
    const std::string_view bytes = text ? text : "";
    // Module messages are UTF-8; bytes that are not are taken one by one.
    if (!platform::MultiByteToWide(platform::kCodePageUtf8, bytes.data(), bytes.size(), text_))
        for (unsigned char c : bytes) text_.push_back(c);
    return text_.c_str();
}

}  // namespace apphost
