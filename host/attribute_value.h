#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/unknown.h"

// The tagged value that crosses IAttributeList. Owned texts are allocated with
// the C allocator (malloc) and freed with free by whoever clears the value.
struct AttributeValue {
    enum Type : uint16_t {
        kInteger = 0x01,  // int64
        kFloat = 0x02,    // double
        kText8 = 0x04,    // const char*
        kObject = 0x08,   // IUnknownBase*
        kOwned = 0x10,    // the value owns its text or holds a reference to its object
        kText16 = 0x20,   // const char16_t*
    };

    uint16_t type;
    uint8_t padding[6];
    union {
        int64_t integer;
        double number;
        const char* text8;
        const char16_t* text16;
        IUnknownBase* object;
    };

    uint16_t BaseType() const { return static_cast<uint16_t>(type & ~kOwned); }
    bool Is(Type t) const { return BaseType() == t; }
};
static_assert(sizeof(AttributeValue) == 16);
static_assert(offsetof(AttributeValue, type) == 0);
static_assert(offsetof(AttributeValue, integer) == 8);

inline AttributeValue MakeEmptyAttribute() {
    AttributeValue value;
    std::memset(&value, 0, sizeof value);
    return value;
}

inline AttributeValue MakeIntegerAttribute(int64_t v) {
    AttributeValue value = MakeEmptyAttribute();
    value.type = AttributeValue::kInteger;
    value.integer = v;
    return value;
}

inline AttributeValue MakeFloatAttribute(double v) {
    AttributeValue value = MakeEmptyAttribute();
    value.type = AttributeValue::kFloat;
    value.number = v;
    return value;
}

// Borrowed texts and objects: the receiver copies what it keeps.
inline AttributeValue MakeText8Attribute(const char* text) {
    AttributeValue value = MakeEmptyAttribute();
    value.type = AttributeValue::kText8;
    value.text8 = text;
    return value;
}

inline AttributeValue MakeText16Attribute(const char16_t* text) {
    AttributeValue value = MakeEmptyAttribute();
    value.type = AttributeValue::kText16;
    value.text16 = text;
    return value;
}

inline AttributeValue MakeObjectAttribute(IUnknownBase* object) {
    AttributeValue value = MakeEmptyAttribute();
    value.type = AttributeValue::kObject;
    value.object = object;
    return value;
}

// Frees an owned text or releases an owned object, then zeroes all 16 bytes.
inline void ClearAttributeValue(AttributeValue& value) {
    if (value.type & AttributeValue::kOwned) {
        if (value.type & (AttributeValue::kText8 | AttributeValue::kText16)) {
            std::free(const_cast<void*>(static_cast<const void*>(value.text8)));
        } else if ((value.type & AttributeValue::kObject) && value.object) {
            value.object->Release();
        }
    }
    std::memset(&value, 0, sizeof value);
}

// Clears the value when it goes out of scope.
class ScopedAttributeValue {
public:
    ScopedAttributeValue() : value_(MakeEmptyAttribute()) {}
    explicit ScopedAttributeValue(const AttributeValue& value) : value_(value) {}
    ~ScopedAttributeValue() { ClearAttributeValue(value_); }
    ScopedAttributeValue(const ScopedAttributeValue&) = delete;
    ScopedAttributeValue& operator=(const ScopedAttributeValue&) = delete;

    AttributeValue* get() { return &value_; }
    AttributeValue& operator*() { return value_; }
    AttributeValue* operator->() { return &value_; }

private:
    AttributeValue value_;
};
