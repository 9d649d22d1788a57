#pragma once
#include <atomic>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "base/identifiers.h"
#include "host/parameter.h"

namespace apphost {

// The substitute host's own identifier: a parameter it made answers it with
// its HostParameter, so the host's views can read what IParameter does not tell.
inline constexpr InterfaceId kHostParameterId = MakeInterfaceId(0x6A0C2E71, 0x3B5D4F80, 0x9E41A7C2, 0x58D3F0B6);

enum class ParameterKind { kToggle, kInteger, kText, kList };

// A host parameter of one of the four kinds, with its options and, for a list,
// its entries on the same count.
//
// Notification: every change of the value made through SetValueText,
// SetIntValue, a user action, or SetString/SetInt/SetFloat with notify true is
// reported synchronously to the connected controller; nothing is reported when
// the value stays the same or only the entries change.
//
// A list's value is its entry text (value type 3), so a stored choice survives
// a list that differs next time. A text that no entry holds (yet) stays the
// value text, with no entry selected, until an entry is selected.
class HostParameter final : public IParameter, public IParameterOptions, public IParameterEntries {
public:
    static constexpr int32_t kNoSelection = -1;

    explicit HostParameter(ParameterKind kind);
    virtual ~HostParameter() = default;
    HostParameter(const HostParameter&) = delete;
    HostParameter& operator=(const HostParameter&) = delete;

    // The kind's class identifier, under which the host context makes it.
    static const InterfaceId& ClassId(ParameterKind kind);
    // The host's parameter behind `object`, or null when another host made it.
    static HostParameter* From(IUnknownBase* object);

    tresult QueryInterface(const InterfaceId& id, void** object) override;
    int32_t AddRef() override;
    int32_t Release() override;

    // IParameter
    tresult GetValueText(char16_t* buffer) override;
    tresult SetValueText(const char16_t* text) override;
    int32_t GetIntValue() override;
    tresult SetIntValue(int32_t value) override;
    tresult Connect(IParameterController* listener, int32_t tag) override;
    int32_t GetValueType() override;
    int32_t GetTag() override;
    tresult SetEnabled(bool enabled) override;
    // The capacity counts code units of text; the terminating 0 goes after
    // them, so the buffer holds capacity + 1 units when the text is longer.
    tresult GetString(char16_t* buffer, int32_t* length) override;
    tresult SetString(const char16_t* text, bool notify) override;
    tresult SetInt(int32_t value, bool notify) override;
    tresult SetMinimum(int32_t minimum) override;
    tresult SetMaximum(int32_t maximum) override;
    float GetFloat() override;
    tresult SetFloat(float value, bool notify) override;

    // IParameterOptions
    tresult SetDefaultValue(float value) override;
    tresult SetFlag(uint32_t flag, bool on) override;

    // IParameterEntries (answered by lists only)
    tresult AppendEntry(const char16_t* text) override;
    tresult SetEntries(const char16_t* const* texts) override;
    int32_t GetEntryCount() override;
    const char16_t* GetEntry(int32_t index) override;
    tresult ClearEntries() override;

    // What a view shows.
    ParameterKind Kind() const { return kind_; }
    bool Enabled() const { return enabled_; }
    int32_t Minimum() const { return minimum_; }
    int32_t Maximum() const { return maximum_; }
    bool IsConnected() const { return listener_ != nullptr; }
    std::u16string ValueText() const;
    const std::vector<std::u16string>& Entries() const { return entries_; }

private:
    struct Value {
        int32_t number;
        std::u16string text;
    };

    // Runs `assignment` (false: refused) and reports to the listener when the value changed.
    template <class Assignment>
    tresult Change(const Assignment& assignment, bool notify);
    bool AssignText(const char16_t* text);
    bool AssignNumber(int64_t value);
    int32_t Clamp(int64_t value) const;

    const ParameterKind kind_;
    std::atomic<int32_t> refCount_{1};
    IParameterController* listener_ = nullptr;  // borrowed: the owner outlives its parameters' connection
    int32_t tag_ = 0;
    bool enabled_ = true;
    int32_t minimum_ = INT32_MIN;
    int32_t maximum_ = INT32_MAX;
    float defaultValue_ = 0.0f;
    uint32_t flags_ = 0;
    int32_t number_ = 0;   // toggle and integer value; list selection
    std::u16string text_;  // text value; list value text while nothing is selected
    std::vector<std::u16string> entries_;
};

}  // namespace apphost
