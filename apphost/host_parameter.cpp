/*
 * Holds one parameter that behaves as a toggle, an integer, a text or a list, according to its
 * kind. Setters for text, whole numbers and floats all end in Change, which runs AssignText or
 * AssignNumber and tells the listener only when the value really differs. Toggles and integers
 * live in `number_` and make their text on demand; a text lives in `text_`; a list uses both, as
 * index and shown text. Changes to the range or the entries bypass Change and so stay silent.
 */
#include "apphost/host_parameter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace apphost {
namespace {

// The first decimal integer at the start of `text` (leading blanks and a sign allowed), saturated.
bool ParseInteger(const std::u16string& text, int64_t& out) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    // The sign is consumed either way, but only a minus is remembered; a sign with no digit after
    // it is refused below.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return false;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Growth stops at 2^40, so the product cannot overflow, while the rest of the digits are
        // still skipped. Twenty nines end as 9999999999999, which is beyond 32 bits and lets
        // callers clamp it to their limit.
        if (value < (int64_t{1} << 40)) value = value * 10 + (text[i] - u'0');
    }
    out = negative ? -value : value;
    return true;
}

std::u16string Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    // Digits and the minus sign are ASCII, so each char widens to the same UTF-16 unit.
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

HostParameter::HostParameter(ParameterKind kind) : kind_(kind) {
    // Index 0 would name the first entry, so a list has to start with an explicit "nothing
    // chosen".
    if (kind_ == ParameterKind::kList) number_ = kNoSelection;
}

const InterfaceId& HostParameter::ClassId(ParameterKind kind) {
    switch (kind) {
        case ParameterKind::kToggle: return kToggleParameterClassId;
        case ParameterKind::kInteger: return kIntegerParameterClassId;
        case ParameterKind::kText: return kTextParameterClassId;
        case ParameterKind::kList: break;
    }
    return kListParameterClassId;
}

// Gets back to the concrete class from an interface pointer, or gives null for an object that does
// not answer the private identifier. The result is borrowed and lasts only as long as the caller's
// own reference.
HostParameter* HostParameter::From(IUnknownBase* object) {
    if (!object) return nullptr;
    void* answer = nullptr;
    if (object->QueryInterface(kHostParameterId, &answer) != kResultOk || !answer) return nullptr;
    // QueryInterface stored an IParameter pointer in the void pointer, so it must be read back as
    // that type first; with several bases, a direct cast could miss the address adjustment.
    auto* parameter = static_cast<HostParameter*>(static_cast<IParameter*>(answer));
    parameter->Release();  // the caller holds the object already
    return parameter;
}

tresult HostParameter::QueryInterface(const InterfaceId& id, void** object) {
    if (id == kIUnknownBaseId || id == ClassId(kind_) || id == kHostParameterId)
        return AnswerQuery(static_cast<IParameter*>(this), object);
    if (id == kIParameterOptionsId) return AnswerQuery(static_cast<IParameterOptions*>(this), object);
    // Only a list offers the entries interface; the other kinds refuse it.
    if (id == kIParameterEntriesId && kind_ == ParameterKind::kList)
        return AnswerQuery(static_cast<IParameterEntries*>(this), object);
    return RefuseQuery(object);
}

int32_t HostParameter::AddRef() { return refCount_.fetch_add(1) + 1; }

int32_t HostParameter::Release() {
    const int32_t count = refCount_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}

std::u16string HostParameter::ValueText() const {
    switch (kind_) {
        case ParameterKind::kToggle:
        case ParameterKind::kInteger: return Decimal(number_);
        case ParameterKind::kText:
        case ParameterKind::kList: break;
    }
    return text_;
}

// Runs an assignment and reports the change. A refused value and a lack of memory both give
// kResultFalse without a notification; setting the value already held gives kResultOk, also
// without one. The listener is called after the new value is in place, so it can read it back.
template <class Assignment>
tresult HostParameter::Change(const Assignment& assignment, bool notify) {
    Value before;
    try {
        before = {number_, text_};
        if (!assignment()) return kResultFalse;
    } catch (const std::bad_alloc&) {
        return kResultFalse;
    }
    if (!notify || !listener_ || (before.number == number_ && before.text == text_)) return kResultOk;
    // The listener may drop the last other reference while it reacts.
    AddRef();
    listener_->ParameterChanged(this, tag_);
    Release();
    return kResultOk;
}

int32_t HostParameter::Clamp(int64_t value) const {
    // The value arrives as 64 bits so that an oversized parsed number can be compared before it is
    // narrowed: with a range of 0 to 100, 250 becomes 100.
    if (value < minimum_) return minimum_;
    if (value > maximum_) return maximum_;
    return static_cast<int32_t>(value);
}

bool HostParameter::AssignNumber(int64_t value) {
    switch (kind_) {
        case ParameterKind::kToggle: number_ = value != 0 ? 1 : 0; return true;
        case ParameterKind::kInteger: number_ = Clamp(value); return true;
        case ParameterKind::kText: text_ = Decimal(value); return true;
        case ParameterKind::kList: break;
    }
    // A list refuses an index outside its entries rather than clamping it, so -1 cannot be used to
    // clear the choice.
    if (value < 0 || value >= static_cast<int64_t>(entries_.size())) return false;
    number_ = static_cast<int32_t>(value);
    text_ = entries_[number_];
    return true;
}

bool HostParameter::AssignText(const char16_t* text) {
    if (!text) return false;
    const std::u16string value(text);
    switch (kind_) {
        case ParameterKind::kToggle:
        case ParameterKind::kInteger: {
            int64_t number = 0;
            // The parsed number follows the same rules as a numeric set: "7" turns a toggle to 1,
            // and "abc" is refused with the value unchanged.
            return ParseInteger(value, number) && AssignNumber(number);
        }
        case ParameterKind::kText: text_ = value; return true;
        case ParameterKind::kList: break;
    }
    // A list accepts text that matches no entry: the text is kept and the index stays at no
    // selection. Among equal entries the first one wins.
    number_ = kNoSelection;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] == value) {
            number_ = static_cast<int32_t>(i);
            break;
        }
    }
    text_ = value;
    return true;
}

tresult HostParameter::GetValueText(char16_t* buffer) {
    if (!buffer) return kInvalidArgument;
    const std::u16string text = ValueText();
    // One unit is kept back for the terminating zero, which copy does not write. The caller's
    // buffer must hold kValueTextCapacity units.
    const size_t unitCount = std::min(text.size(), static_cast<size_t>(kValueTextCapacity - 1));
    text.copy(buffer, unitCount);
    buffer[unitCount] = 0;
    return kResultOk;
}

tresult HostParameter::SetValueText(const char16_t* text) { return SetString(text, true); }

int32_t HostParameter::GetIntValue() {
    // For a list this is the chosen index or kNoSelection. A text is parsed on each call, so "12
    // dB" gives 12 and a text without a leading number gives 0.
    if (kind_ != ParameterKind::kText) return number_;
    int64_t number = 0;
    return ParseInteger(text_, number) ? static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX)) : 0;
}

tresult HostParameter::SetIntValue(int32_t value) { return SetInt(value, true); }

tresult HostParameter::Connect(IParameterController* listener, int32_t tag) {
    // The tag is handed back with each notification, and a null listener turns notifications off.
    listener_ = listener;
    tag_ = tag;
    return kResultOk;
}

int32_t HostParameter::GetValueType() {
    return kind_ == ParameterKind::kText || kind_ == ParameterKind::kList ? kStringType : kIntegerType;
}

int32_t HostParameter::GetTag() { return tag_; }

tresult HostParameter::SetEnabled(bool enabled) {
    enabled_ = enabled;
    return kResultOk;
}

tresult HostParameter::GetString(char16_t* buffer, int32_t* length) {
    if (!length) return kInvalidArgument;
    const std::u16string text = ValueText();
    // Without a buffer the call only reports the size needed, terminating zero included: "abc"
    // gives 4.
    if (!buffer) {
        *length = static_cast<int32_t>(text.size() + 1);
        return kResultOk;
    }
    if (*length < 0) return kInvalidArgument;
    const size_t unitCount = std::min(text.size(), static_cast<size_t>(*length));
    text.copy(buffer, unitCount);
    buffer[unitCount] = 0;
    return kResultOk;
}

tresult HostParameter::SetString(const char16_t* text, bool notify) {
    return Change([&] { return AssignText(text); }, notify);
}

tresult HostParameter::SetInt(int32_t value, bool notify) {
    return Change([&] { return AssignNumber(value); }, notify);
}

tresult HostParameter::SetMinimum(int32_t minimum) {
    minimum_ = minimum;
    // A stored integer is pulled into the new range at once: 3 becomes 5 when the minimum rises to
    // 5. Other kinds keep their value.
    if (kind_ == ParameterKind::kInteger) number_ = Clamp(number_);
    return kResultOk;
}

tresult HostParameter::SetMaximum(int32_t maximum) {
    maximum_ = maximum;
    if (kind_ == ParameterKind::kInteger) number_ = Clamp(number_);
    return kResultOk;
}

float HostParameter::GetFloat() { return static_cast<float>(GetIntValue()); }

tresult HostParameter::SetFloat(float value, bool notify) {
    // Infinity and NaN are refused because NaN would pass through the clamp and has no defined
    // conversion to an integer.
    if (!std::isfinite(value)) return kResultFalse;
    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Clamping as double
    // matters because float cannot hold INT32_MAX exactly and would round it up out of range.
    return SetInt(static_cast<int32_t>(std::clamp<double>(std::round(value), INT32_MIN, INT32_MAX)), notify);
}

tresult HostParameter::SetDefaultValue(float value) {
    defaultValue_ = value;
    return kResultOk;
}

tresult HostParameter::SetFlag(uint32_t flag, bool on) {
    flags_ = on ? (flags_ | flag) : (flags_ & ~flag);
    return kResultOk;
}

tresult HostParameter::AppendEntry(const char16_t* text) {
    if (!text) return kInvalidArgument;
    try {
        // Adding at the end leaves the chosen index valid, but it may move the stored strings, so
        // pointers from GetEntry should not be kept across it.
        entries_.emplace_back(text);
    } catch (const std::bad_alloc&) {
        return kResultFalse;
    }
    return kResultOk;
}

tresult HostParameter::SetEntries(const char16_t* const* texts) {
    std::vector<std::u16string> entries;
    try {
        // The array ends at a null pointer, and a null array gives an empty list. Building it
        // aside leaves the old entries whole if memory runs out.
        for (; texts && *texts; ++texts) entries.emplace_back(*texts);
    } catch (const std::bad_alloc&) {
        return kResultFalse;
    }
    entries_ = std::move(entries);
    number_ = kNoSelection;  // the value text stays until an entry is chosen
    return kResultOk;
}

int32_t HostParameter::GetEntryCount() { return static_cast<int32_t>(entries_.size()); }

const char16_t* HostParameter::GetEntry(int32_t index) {
    if (index < 0 || index >= GetEntryCount()) return nullptr;
    // The pointer belongs to the parameter and lasts only until the entries change.
    return entries_[index].c_str();
}

tresult HostParameter::ClearEntries() {
    entries_.clear();
    // The index would point past the emptied list, so it is reset; the shown text stays.
    number_ = kNoSelection;
    return kResultOk;
}

}  // namespace apphost
