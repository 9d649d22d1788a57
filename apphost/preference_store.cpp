/*
 * Keeps typed preferences in a two-level map, section first and key second. The Write methods go
 * through Store and the Read methods through Find, and the type a value was stored with decides
 * which readers accept it. Entries and Replace copy the whole content out and in.
 */
#include "apphost/preference_store.h"

#include <new>

#include "apphost/stream_position.h"

namespace apphost {

PreferenceStore::PreferenceStore() : HostObject(kIPreferenceTextStoreId) {}

tresult PreferenceStore::QueryMore(const InterfaceId& id, void** object) {
    if (id == kIPreferenceStoreId) return AnswerQuery(static_cast<IPreferenceStore*>(this), object);
    return RefuseQuery(object);
}

// The pointer leads into the map, so it must be used before the entry is overwritten or Replace
// clears the store.
const PreferenceStore::Value* PreferenceStore::Find(const char* section, const char* key) const {
    if (!section || !key) return nullptr;
    const auto keys = sections_.find(section);
    if (keys == sections_.end()) return nullptr;
    const auto found = keys->second.find(key);
    return found == keys->second.end() ? nullptr : &found->second;
}

tresult PreferenceStore::Store(const char* section, const char* key, Value value) {
    if (!section || !key) return kInvalidArgument;
    try {
        // Creates the section and key when they are new, and otherwise replaces the value along
        // with its type: after WriteText on a key that held an integer, ReadInt returns false.
        sections_[section][key] = std::move(value);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult PreferenceStore::WriteInt(const char* section, const char* key, int32_t value) {
    return Store(section, key, value);
}

bool PreferenceStore::ReadInt(const char* section, const char* key, int32_t* value) {
    const Value* found = Find(section, key);
    // On failure `*value` is left untouched, so a caller can preset its default.
    if (!value || !found || !std::holds_alternative<int32_t>(*found)) return false;
    *value = std::get<int32_t>(*found);
    return true;
}

tresult PreferenceStore::WriteFloat(const char* section, const char* key, double value) {
    return Store(section, key, value);
}

bool PreferenceStore::ReadFloat(const char* section, const char* key, double* value) {
    const Value* found = Find(section, key);
    if (!value || !found) return false;
    if (std::holds_alternative<double>(*found)) *value = std::get<double>(*found);
    else if (std::holds_alternative<int32_t>(*found)) *value = std::get<int32_t>(*found);
    else return false;
    return true;
}

tresult PreferenceStore::WriteText(const char* section, const char* key, const char16_t* text) {
    // The string is built before Store is entered, outside the reach of the handler there.
    try {
        return Store(section, key, std::u16string(text ? text : u""));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

const char16_t* PreferenceStore::ReadText(const char* section, const char* key) {
    const Value* found = Find(section, key);
    if (!found || !std::holds_alternative<std::u16string>(*found)) return nullptr;
    try {
        // Copied so that the pointer handed out does not depend on the map: a later write to the
        // same key leaves it intact.
        lastText_ = std::get<std::u16string>(*found);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return lastText_.c_str();
}

std::vector<PreferenceStore::Entry> PreferenceStore::Entries() const {
    std::vector<Entry> entries;
    // Both maps iterate in key order, which yields the sorted result without a separate sort.
    for (const auto& [section, keys] : sections_)
        for (const auto& [key, value] : keys) entries.push_back({section, key, value});
    return entries;
}

void PreferenceStore::Replace(std::vector<Entry> entries) {
    sections_.clear();
    // The entries were passed by value, so their values can be moved into the map.
    for (Entry& entry : entries) sections_[entry.section][entry.key] = std::move(entry.value);
}

}  // namespace apphost
