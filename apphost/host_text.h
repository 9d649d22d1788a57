#pragma once
#include <string>

#include "apphost/host_object.h"
#include "host/host_text.h"

namespace apphost {

// The host's text object: keeps the 16-bit form of the last 8-bit text it was given.
class HostText final : public HostObject<IHostText> {
public:
    HostText() : HostObject(kIHostTextId) {}
    const char16_t* AssignText8(const char* text) override;

private:
    std::u16string text_;
};

}  // namespace apphost
