#pragma once
#include <string>
#include <vector>

#include "apphost/host_object.h"
#include "host/host_text.h"

namespace apphost {

// Collects the messages a module hands over through ReportPendingError.
class MessageReceiver final : public HostObject<IMessageReceiver> {
public:
    MessageReceiver() : HostObject(kIUnknownBaseId) {}
    void ReceiveMessage(const char16_t* text) override { messages_.emplace_back(text ? text : u""); }
    const std::vector<std::u16string>& Messages() const { return messages_; }

private:
    std::vector<std::u16string> messages_;
};

}  // namespace apphost
