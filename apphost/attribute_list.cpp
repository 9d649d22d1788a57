/*
 * Keeps values under text keys in a list searched from the front, and settles who owns the text or
 * object behind each value. Both directions pass through OwnedCopy: SetValue duplicates the
 * caller's value before it touches the list, and GetValue duplicates the stored one before it
 * hands anything out, so each side clears its own copy without disturbing the other. The typed
 * readers look the key up through Find and answer empty or null when it is missing or holds
 * another type.
 */
#include "apphost/attribute_list.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "apphost/stream_position.h"
#include "base/platform/platform.h"

namespace apphost {
namespace {

template <class Char>
Char* MallocCopy(const Char* text) {
    // The extra character carries the terminating zero across: a three-letter char16_t text takes
    // (3 + 1) * 2 = 8 bytes.
    const size_t length = std::char_traits<Char>::length(text);
    auto* copy = static_cast<Char*>(std::malloc((length + 1) * sizeof(Char)));
    if (copy) std::memcpy(copy, text, (length + 1) * sizeof(Char));
    return copy;
}

// A copy of `source` that owns its text or holds its own reference; false when memory ran out.
bool OwnedCopy(const AttributeValue& source, AttributeValue& copy) {
    copy = MakeEmptyAttribute();
    // The owned bit is dropped here and set again only once a duplicate or a reference has been
    // obtained, so a copy that fails halfway does not claim to own the source's text.
    const uint16_t type = source.BaseType();
    copy.type = type;
    // The members share storage, so this one assignment also carries a float's bits over; a text
    // pointer copied this way is replaced below.
    copy.integer = source.integer;
    if (type == AttributeValue::kText8 && source.text8) {
        copy.text8 = MallocCopy(source.text8);
        if (!copy.text8) return false;
        copy.type |= AttributeValue::kOwned;
    } else if (type == AttributeValue::kText16 && source.text16) {
        copy.text16 = MallocCopy(source.text16);
        if (!copy.text16) return false;
        copy.type |= AttributeValue::kOwned;
    } else if (type == AttributeValue::kObject && source.object) {
        source.object->AddRef();
        copy.type |= AttributeValue::kOwned;
    } else if (type == AttributeValue::kText8 || type == AttributeValue::kText16 || type == AttributeValue::kObject) {
        copy.integer = 0;  // a null text or object stays null, with nothing to own
    }
    return true;
}

}  // namespace

AttributeList::AttributeList() : HostObject(kIUnknownBaseId) {}

AttributeList::~AttributeList() {
    for (Entry& entry : entries_) ClearAttributeValue(entry.value);
}

tresult AttributeList::GetValue(const char* key, AttributeValue* value) {
    if (!key || !value) return kInvalidArgument;
    const Entry* entry = Find(key);
    if (!entry) return kResultFalse;
    AttributeValue copy;
    // The caller's value is written only after the copy is complete, so a failure leaves it as it
    // was.
    if (!OwnedCopy(entry->value, copy)) return kOutOfMemory;
    *value = copy;
    return kResultOk;
}

tresult AttributeList::SetValue(const char* key, const AttributeValue* value, int32_t) {
    if (!key || !value) return kInvalidArgument;
    AttributeValue copy;
    // Copying comes before the old value is cleared. Running out of memory then keeps the old
    // entry, and a value that points at this entry's own text is still readable.
    if (!OwnedCopy(*value, copy)) return kOutOfMemory;
    for (Entry& entry : entries_) {
        if (entry.key == key) {
            ClearAttributeValue(entry.value);
            entry.value = copy;
            return kResultOk;
        }
    }
    try {
        entries_.push_back({key, copy});
    } catch (const std::bad_alloc&) {
        // The entry was not added, so the list's destructor will not see this copy and it must be
        // released here.
        ClearAttributeValue(copy);
        return kOutOfMemory;
    }
    return kResultOk;
}

// The result points into `entries_`, so it holds only until SetValue adds another entry.
const AttributeList::Entry* AttributeList::Find(const std::string& key) const {
    for (const Entry& entry : entries_)
        if (entry.key == key) return &entry;
    return nullptr;
}

std::vector<std::string> AttributeList::Keys() const {
    std::vector<std::string> keys;
    for (const Entry& entry : entries_) keys.push_back(entry.key);
    return keys;
}

bool AttributeList::Has(const std::string& key) const { return Find(key) != nullptr; }

uint16_t AttributeList::Type(const std::string& key) const {
    const Entry* entry = Find(key);
    return entry ? entry->value.BaseType() : 0;
}

std::optional<int64_t> AttributeList::Integer(const std::string& key) const {
    const Entry* entry = Find(key);
    if (!entry || !entry->value.Is(AttributeValue::kInteger)) return std::nullopt;
    return entry->value.integer;
}

std::optional<double> AttributeList::Float(const std::string& key) const {
    const Entry* entry = Find(key);
    if (!entry || !entry->value.Is(AttributeValue::kFloat)) return std::nullopt;
    return entry->value.number;
}

std::optional<std::u16string> AttributeList::Text(const std::string& key) const {
    const Entry* entry = Find(key);
    if (!entry) return std::nullopt;
    if (entry->value.Is(AttributeValue::kText16))
        return entry->value.text16 ? std::u16string(entry->value.text16) : std::u16string();
    if (!entry->value.Is(AttributeValue::kText8)) return std::nullopt;
    const std::string bytes = entry->value.text8 ? entry->value.text8 : "";
    std::u16string wide;
    if (platform::MultiByteToWide(platform::kCodePageUtf8, bytes.data(), bytes.size(), wide)) return wide;
    if (platform::MultiByteToWide(platform::kCodePageAnsi, bytes.data(), bytes.size(), wide)) return wide;
    wide.clear();
    // Reading the bytes as unsigned keeps 0xE9 as U+00E9; a signed char would be extended to
    // 0xFFE9.
    for (unsigned char c : bytes) wide.push_back(c);
    return wide;
}

std::optional<std::string> AttributeList::Text8(const std::string& key) const {
    const Entry* entry = Find(key);
    if (!entry || !entry->value.Is(AttributeValue::kText8)) return std::nullopt;
    return entry->value.text8 ? std::string(entry->value.text8) : std::string();
}

IUnknownBase* AttributeList::Object(const std::string& key) const {
    const Entry* entry = Find(key);
    if (!entry || !entry->value.Is(AttributeValue::kObject)) return nullptr;
    return entry->value.object;
}

}  // namespace apphost
