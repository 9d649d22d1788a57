#pragma once
#include <cstdint>

#include "base/interface_id.h"

// An identifier value with its word mapping and text forms.
class FUID {
public:
    enum PrintStyle : int32_t { kInlineUid = 0, kDeclareUid = 1, kFuid = 2, kClassIid = 3 };

    static constexpr int kPlainTextSize = 33;     // 32 hex digits and a terminating 0
    static constexpr int kRegistryTextSize = 39;  // {8-4-4-4-12} and a terminating 0

    constexpr FUID() : id_{} {}
    constexpr explicit FUID(const InterfaceId& id) : id_(id) {}
    constexpr FUID(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) : id_(MakeInterfaceId(w1, w2, w3, w4)) {}

    void SetWords(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) { id_ = MakeInterfaceId(w1, w2, w3, w4); }
    uint32_t GetWord1() const;
    uint32_t GetWord2() const;
    uint32_t GetWord3() const;
    uint32_t GetWord4() const;
    void GetWords(uint32_t& w1, uint32_t& w2, uint32_t& w3, uint32_t& w4) const;

    // Fresh value from the system's GUID generator; false leaves the bytes unchanged.
    bool Generate();
    bool IsValid() const;

    void ToPlainText(char* buffer) const;
    bool FromPlainText(const char* text);
    void ToRegistryText(char* buffer) const;
    bool FromRegistryText(const char* text);

    // Writes the declaration form into buffer; with no buffer it goes to the debugger output.
    void Print(int32_t style, char* buffer, int32_t bufferSize) const;

    const InterfaceId& Id() const { return id_; }
    friend bool operator==(const FUID& a, const FUID& b) { return a.id_ == b.id_; }

private:
    InterfaceId id_;
};
