#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "apphost/host_object.h"
#include "host/preference_store.h"

namespace apphost {

// The host's preferences in memory: sections of keys, each holding an integer,
// a floating-point number or a 16-bit text. Answers both store identifiers on
// one count. The program persists it through Entries and Replace.
class PreferenceStore final : public HostObject<IPreferenceTextStore> {
public:
    using Value = std::variant<int32_t, double, std::u16string>;
    struct Entry {
        std::string section, key;
        Value value;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    PreferenceStore();

    tresult WriteInt(const char* section, const char* key, int32_t value) override;
    bool ReadInt(const char* section, const char* key, int32_t* value) override;  // integers only
    tresult WriteFloat(const char* section, const char* key, double value) override;
    bool ReadFloat(const char* section, const char* key, double* value) override;            // numbers of either kind
    tresult WriteText(const char* section, const char* key, const char16_t* text) override;  // null stores ""
    const char16_t* ReadText(const char* section, const char* key) override;                 // texts only

    // Every entry, sorted by section, then key.
    std::vector<Entry> Entries() const;
    // Drops everything and takes `entries` (a later duplicate wins).
    void Replace(std::vector<Entry> entries);

protected:
    tresult QueryMore(const InterfaceId& id, void** object) override;

private:
    const Value* Find(const char* section, const char* key) const;
    tresult Store(const char* section, const char* key, Value value);

    std::map<std::string, std::map<std::string, Value>> sections_;
    std::u16string lastText_;  // what ReadText handed out, valid until the next call
};

}  // namespace apphost
