/*
 * Creates parameter objects through the host, sets them up and keeps them in a list, each under a
 * name. The Add methods share one path: make the object, give it its initial state, connect it to
 * the listener and store it. The name is both the lookup key and the key under which LoadValues
 * and SaveValues exchange values with a preference store. Pointers handed out are borrowed: the
 * container holds the reference, so they must not be used after it is gone unless the caller
 * retains them.
 */
#include "params/parameter_container.h"

#include <new>

#include "base/identifiers.h"

namespace {
// Named by value, not by position: 16 is 1 << 4.
constexpr uint32_t kFlagBit1 = 1;
constexpr uint32_t kFlagBit16 = 16;
}  // namespace

ParameterContainer::ParameterContainer(IHostContext* context, IParameterController* listener)
    : context_(RefPtr<IHostContext>::Retain(context)), listener_(listener) {}

// Parameters go before the context that made them.
ParameterContainer::~ParameterContainer() {
    entries_.clear();
    context_.Reset();
}

// May come back null; each Add method then returns null and stores nothing.
RefPtr<IParameter> ParameterContainer::Make(const InterfaceId& kind) const {
    return CreateHostObject<IParameter>(context_.get(), kind);
}

// Without a listener the parameter is still created and stored, only not connected.
void ParameterContainer::ConnectToListener(IParameter* parameter, int32_t tag) const {
    if (listener_) parameter->Connect(listener_, tag);
}

// The entry takes a reference of its own before the argument's goes, so the returned pointer stays
// valid through the container. Names are not checked for duplicates; a null one is stored as an
// empty string.
IParameter* ParameterContainer::Keep(RefPtr<IParameter> parameter, const char* name) {
    try {
        entries_.push_back({parameter, name ? name : ""});
    } catch (const std::bad_alloc&) {
        return nullptr;  // the parameter goes with the holder
    }
    return parameter.get();
}

IParameter* ParameterContainer::AddToggle(int32_t tag, const char* name, bool initial, bool flag) {
    RefPtr<IParameter> parameter = Make(kToggleParameterClassId);
    if (!parameter) return nullptr;
    // The second argument is the notify switch that LoadValues passes on. It is false here, and
    // the listener is connected only later, so setting the initial value does not look like a
    // change.
    parameter->SetInt(initial ? 1 : 0, false);
    // The options are a separate interface that a parameter may lack; it is then kept without
    // default value and flag.
    if (auto options = RefPtr<IParameterOptions>::Query(parameter.get(), kIParameterOptionsId)) {
        options->SetDefaultValue(initial ? 1.0f : 0.0f);
        options->SetFlag(kFlagBit1, flag);
    }
    ConnectToListener(parameter.get(), tag);
    return Keep(std::move(parameter), name);
}

IParameter* ParameterContainer::AddInteger(int32_t tag, const char* name, int32_t minimum, int32_t maximum,
                                           int32_t initial, bool flag, bool flag2) {
    RefPtr<IParameter> parameter = Make(kIntegerParameterClassId);
    if (!parameter) return nullptr;
    // The range comes before the value, so that a parameter which checks values against its range
    // already has the right one.
    parameter->SetMinimum(minimum);
    parameter->SetMaximum(maximum);
    parameter->SetInt(initial, false);
    if (auto options = RefPtr<IParameterOptions>::Query(parameter.get(), kIParameterOptionsId)) {
        // A float holds whole numbers exactly only up to 16777216; larger defaults may be rounded.
        options->SetDefaultValue(static_cast<float>(initial));
        options->SetFlag(kFlagBit1, flag);
        options->SetFlag(kFlagBit16, flag2);
    }
    ConnectToListener(parameter.get(), tag);
    return Keep(std::move(parameter), name);
}

IParameter* ParameterContainer::AddText(int32_t tag, const char* name, const char16_t* initial, bool flag) {
    RefPtr<IParameter> parameter = Make(kTextParameterClassId);
    if (!parameter) return nullptr;
    parameter->SetString(initial ? initial : u"", false);
    ConnectToListener(parameter.get(), tag);
    if (auto options = RefPtr<IParameterOptions>::Query(parameter.get(), kIParameterOptionsId))
        options->SetFlag(kFlagBit1, flag);
    return Keep(std::move(parameter), name);
}

IParameter* ParameterContainer::AddList(int32_t tag, const char* name, const char16_t* const* texts,
                                        const char16_t* initial, bool flag) {
    RefPtr<IParameter> parameter = Make(kListParameterClassId);
    if (!parameter) return nullptr;
    // The entries go in before the selection, because the selection is made by text and has to
    // find its entry.
    if (texts) {
        if (auto entries = RefPtr<IParameterEntries>::Query(parameter.get(), kIParameterEntriesId))
            entries->SetEntries(texts);
    }
    // An explicit initial text wins. Otherwise the first entry is selected: entries "A" and "B"
    // without an initial text give "A". A list whose first pointer is null selects nothing.
    if (initial) {
        parameter->SetString(initial, false);
    } else if (texts && texts[0]) {
        parameter->SetString(texts[0], false);
    }
    ConnectToListener(parameter.get(), tag);
    if (auto options = RefPtr<IParameterOptions>::Query(parameter.get(), kIParameterOptionsId))
        options->SetFlag(kFlagBit1, flag);
    return Keep(std::move(parameter), name);
}

IParameter* ParameterContainer::FindByName(const char* name) const {
    if (!name) return nullptr;
    // Compares exactly, including case; of several entries with the same name the one added first
    // is found.
    for (const Entry& entry : entries_)
        if (entry.name == name) return entry.parameter.get();
    return nullptr;
}

// Once `parameter` is not null it is written in every case, with null when nothing is found or
// there is no container. No reference is added for the caller.
tresult FindParameterIn(const ParameterContainer* container, const char* name, IParameter** parameter) {
    if (!parameter) return kInvalidArgument;
    *parameter = container ? container->FindByName(name) : nullptr;
    return *parameter ? kResultOk : kResultFalse;
}

// The tag is asked of the parameter itself, which received it in Connect.
IParameter* ParameterContainer::FindByTag(int32_t tag) const {
    for (const Entry& entry : entries_)
        if (entry.parameter && entry.parameter->GetTag() == tag) return entry.parameter.get();
    return nullptr;
}

// A given store is retained, so the holder's release at the end leaves the caller's reference
// intact. Otherwise the host is asked for one, and the result may be null.
RefPtr<IPreferenceStore> ParameterContainer::Store(IPreferenceStore* given) const {
    if (given) return RefPtr<IPreferenceStore>::Retain(given);
    return CreateHostObject<IPreferenceStore>(context_.get(), kIPreferenceStoreId);
}

// Returns false only when there is no store. A key that cannot be read leaves its parameter at the
// current value, so defaults set by the Add methods survive a first start.
bool ParameterContainer::LoadValues(const char* section, bool notify, IPreferenceStore* given) {
    RefPtr<IPreferenceStore> store = Store(given);
    if (!store) return false;
    // Texts need a second interface of the store; without it text parameters are skipped and the
    // numbers still load.
    auto textStore = RefPtr<IPreferenceTextStore>::Query(store.get(), kIPreferenceTextStoreId);
    for (const Entry& entry : entries_) {
        IParameter* parameter = entry.parameter.get();
        const char* key = entry.name.c_str();
        switch (parameter->GetValueType()) {
            case IParameter::kIntegerType:
            case IParameter::kIntegerType2: {
                int32_t value = 0;
                if (store->ReadInt(section, key, &value)) parameter->SetInt(value, notify);
                break;
            }
            case IParameter::kFloatType: {
                double value = 0.0;
                // The store deals in double, the parameter in float, so the value is narrowed here
                // and widened again when saved.
                if (store->ReadFloat(section, key, &value)) parameter->SetFloat(static_cast<float>(value), notify);
                break;
            }
            case IParameter::kStringType:
                if (textStore) {
                    if (const char16_t* text = textStore->ReadText(section, key)) parameter->SetString(text, notify);
                }
                break;
            default: break;
        }
    }
    return true;
}

// The counterpart of LoadValues, with the same keys and types. True means that a store was there;
// the results of the single writes are not looked at.
bool ParameterContainer::SaveValues(const char* section, IPreferenceStore* given) {
    RefPtr<IPreferenceStore> store = Store(given);
    if (!store) return false;
    auto textStore = RefPtr<IPreferenceTextStore>::Query(store.get(), kIPreferenceTextStoreId);
    for (const Entry& entry : entries_) {
        IParameter* parameter = entry.parameter.get();
        const char* key = entry.name.c_str();
        switch (parameter->GetValueType()) {
            case IParameter::kIntegerType:
            case IParameter::kIntegerType2: store->WriteInt(section, key, parameter->GetIntValue()); break;
            case IParameter::kFloatType:
                store->WriteFloat(section, key, static_cast<double>(parameter->GetFloat()));
                break;
            case IParameter::kStringType: {
                if (!textStore) break;
                int32_t unitCount = 0;
                // The first call passes no buffer and only asks for the length. An empty or
                // unreadable text is written as empty, so that an older value does not stay in the
                // store.
                if (parameter->GetString(nullptr, &unitCount) != kResultOk || unitCount < 1) {
                    textStore->WriteText(section, key, u"");
                    break;
                }
                // One unit more than asked for, so a host that terminates after the capacity stays inside.
                // Saving runs from destructors: a length too large to hold skips the key instead of throwing.
                std::u16string text;
                try {
                    text.assign(static_cast<size_t>(unitCount), u'\0');
                } catch (const std::bad_alloc&) {
                    break;
                }
                parameter->GetString(text.data(), &unitCount);
                // Passed without a length, so the text ends at its first zero unit, even if the
                // host's count included the terminator.
                textStore->WriteText(section, key, text.c_str());
                break;
            }
            default: break;
        }
    }
    return true;
}
