#pragma once
#include <cstdint>

#include "base/text_value.h"
#include "base/text_view.h"
#include "host/attribute_value.h"

// Texts to and from the host's attribute values; here, above both, so that base knows nothing of the host.

inline constexpr uint32_t kAttributeDecimalLimit = 6;  // decimals of a float attribute's text

// Takes an integer, a double or a text of either width; anything else empties `text` (keeping its width) and
// gives false.
inline bool AssignAttributeValue(TextValue& text, const AttributeValue& value) {
    switch (value.BaseType()) {
        case AttributeValue::kInteger: text.AssignInteger(value.integer); return true;
        case AttributeValue::kFloat: text.AssignNumber(value.number, kAttributeDecimalLimit); return true;
        case AttributeValue::kText8: text.Assign8(value.text8, -1, true); return true;
        case AttributeValue::kText16: text.Assign16(value.text16, -1, true); return true;
        default: text.Empty(); return false;
    }
}

// The attribute value borrows the text (never a null pointer) in its own width, not owned.
inline void ToAttributeValue(const TextView& text, AttributeValue& value) {
    ClearAttributeValue(value);
    const void* buffer = text.GetBuffer();
    if (text.IsWide()) {
        value.type = AttributeValue::kText16;
        value.text16 = buffer ? static_cast<const char16_t*>(buffer) : u"";
    } else {
        value.type = AttributeValue::kText8;
        value.text8 = buffer ? static_cast<const char*>(buffer) : "";
    }
}
