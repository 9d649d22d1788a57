#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apphost/host_object.h"
#include "host/attribute_list.h"

namespace apphost {

// The host's attribute list. SetValue keeps its own copy of a text and its own
// reference to an object (released when replaced or destroyed); GetValue hands
// out owned copies (a malloc'ed text, an added reference) that the caller clears
// with ClearAttributeValue. Integers and floats travel plain.
class AttributeList final : public HostObject<IAttributeList> {
public:
    AttributeList();
    ~AttributeList() override;

    tresult GetValue(const char* key, AttributeValue* value) override;  // kResultFalse when absent
    tresult SetValue(const char* key, const AttributeValue* value, int32_t reserved) override;

    // Inspection, for tests and the program. Keys come in the order of first setting.
    std::vector<std::string> Keys() const;
    bool Has(const std::string& key) const;
    // The stored type word without the owned bit; 0 when absent.
    uint16_t Type(const std::string& key) const;
    std::optional<int64_t> Integer(const std::string& key) const;
    std::optional<double> Float(const std::string& key) const;
    // Either text width; an 8-bit text is widened as UTF-8, else byte by byte as Windows-1252.
    std::optional<std::u16string> Text(const std::string& key) const;
    // Only an 8-bit text, as its bytes.
    std::optional<std::string> Text8(const std::string& key) const;
    IUnknownBase* Object(const std::string& key) const;  // borrowed; null when absent or not an object

private:
    struct Entry {
        std::string key;
        AttributeValue value;  // owns its text or object reference
    };
    const Entry* Find(const std::string& key) const;

    std::vector<Entry> entries_;
};

}  // namespace apphost
