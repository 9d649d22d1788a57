#pragma once
#include <cstdint>

#include "host/reserved_slot.h"
#include "base/unknown.h"

class IParameter;

// Implemented by the module's dialog owners: the host finds parameters by
// control name and reports each change with the tag given to Connect.
class IParameterController : public IUnknownBase {
public:
    virtual tresult FindParameter(const char* name, IParameter** parameter) = 0;  // slot 3: 0 found (borrowed), 1 not
    virtual tresult ParameterChanged(IParameter* parameter, int32_t tag) = 0;     // slot 4

protected:
    ~IParameterController() = default;
};

// A host parameter. Texts are 0-terminated UTF-16.
class IParameter : public IUnknownBase {
public:
    // Value type codes of GetValueType.
    static constexpr int32_t kIntegerType = 0;
    static constexpr int32_t kIntegerType2 = 1;
    static constexpr int32_t kFloatType = 2;
    static constexpr int32_t kStringType = 3;
    static constexpr int32_t kValueTextCapacity = 128;  // code units GetValueText may write

    virtual tresult GetValueText(char16_t* buffer) = 0;      // slot 3
    virtual tresult SetValueText(const char16_t* text) = 0;  // slot 4
    virtual int32_t GetIntValue() = 0;                       // slot 5
    virtual tresult SetIntValue(int32_t value) = 0;          // slot 6
    HOST_RESERVED_SLOT(7)
    HOST_RESERVED_SLOT(8)
    virtual tresult Connect(IParameterController* listener, int32_t tag) = 0;  // slot 9
    virtual int32_t GetValueType() = 0;                                        // slot 10
    virtual int32_t GetTag() = 0;                                              // slot 11
    HOST_RESERVED_SLOT(12)
    virtual tresult SetEnabled(bool enabled) = 0;  // slot 13
    HOST_RESERVED_SLOT(14)
    HOST_RESERVED_SLOT(15)
    HOST_RESERVED_SLOT(16)
    // Null buffer: *length receives the code units needed with the 0. Otherwise
    // *length is the capacity and the text is copied, cut and terminated.
    virtual tresult GetString(char16_t* buffer, int32_t* length) = 0;  // slot 17
    virtual tresult SetString(const char16_t* text, bool notify) = 0;  // slot 18
    virtual tresult SetInt(int32_t value, bool notify) = 0;            // slot 19
    virtual tresult SetMinimum(int32_t minimum) = 0;                   // slot 20
    virtual tresult SetMaximum(int32_t maximum) = 0;                   // slot 21
    virtual float GetFloat() = 0;                                      // slot 22
    virtual tresult SetFloat(float value, bool notify) = 0;            // slot 23

protected:
    ~IParameter() = default;
};

// Four slots a line.
// clang-format off
#define HOST_RESERVED_SLOTS_3_TO_31                                                                        \
    HOST_RESERVED_SLOT(3) HOST_RESERVED_SLOT(4) HOST_RESERVED_SLOT(5) HOST_RESERVED_SLOT(6)                \
    HOST_RESERVED_SLOT(7) HOST_RESERVED_SLOT(8) HOST_RESERVED_SLOT(9) HOST_RESERVED_SLOT(10)               \
    HOST_RESERVED_SLOT(11) HOST_RESERVED_SLOT(12) HOST_RESERVED_SLOT(13) HOST_RESERVED_SLOT(14)            \
    HOST_RESERVED_SLOT(15) HOST_RESERVED_SLOT(16) HOST_RESERVED_SLOT(17) HOST_RESERVED_SLOT(18)            \
    HOST_RESERVED_SLOT(19) HOST_RESERVED_SLOT(20) HOST_RESERVED_SLOT(21) HOST_RESERVED_SLOT(22)            \
    HOST_RESERVED_SLOT(23) HOST_RESERVED_SLOT(24) HOST_RESERVED_SLOT(25) HOST_RESERVED_SLOT(26)            \
    HOST_RESERVED_SLOT(27) HOST_RESERVED_SLOT(28) HOST_RESERVED_SLOT(29) HOST_RESERVED_SLOT(30)            \
    HOST_RESERVED_SLOT(31)
// clang-format on

// Queried on every parameter right after creation.
class IParameterOptions : public IUnknownBase {
public:
    HOST_RESERVED_SLOTS_3_TO_31
    virtual tresult SetDefaultValue(float value) = 0;  // slot 32
    HOST_RESERVED_SLOT(33)
    HOST_RESERVED_SLOT(34)
    virtual tresult SetFlag(uint32_t flag, bool on) = 0;  // slot 35

protected:
    ~IParameterOptions() = default;
};

#undef HOST_RESERVED_SLOTS_3_TO_31

// The entries of a list parameter, numbered from 0 in the order of appending.
class IParameterEntries : public IUnknownBase {
public:
    virtual tresult AppendEntry(const char16_t* text) = 0;         // slot 3
    virtual tresult SetEntries(const char16_t* const* texts) = 0;  // slot 4: array ended by null
    virtual int32_t GetEntryCount() = 0;                           // slot 5
    virtual const char16_t* GetEntry(int32_t index) = 0;           // slot 6: null outside the list
    virtual tresult ClearEntries() = 0;                            // slot 7

protected:
    ~IParameterEntries() = default;
};
