/*
 * Converts a 16-byte identifier to and from its four-word and text forms. The first eight bytes
 * hold little-endian groups and the last eight are kept in reading order, so the helpers assemble
 * numbers byte by byte and do not depend on the processor's byte order. Both text forms print the
 * same groups, and each parser reads them back at fixed offsets after checking the length.
 */
#include "base/fuid.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/platform/platform.h"

namespace {

// The first byte is the low one: 34 12 in memory reads as 0x1234.
uint32_t ReadLittle16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t ReadLittle32(const uint8_t* p) { return ReadLittle16(p) | (ReadLittle16(p + 2) << 16); }
uint32_t ReadBig32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Reads a hexadecimal number from at most `digits` characters, stopping at the
// first character that is not a hexadecimal digit; no digit gives 0.
uint32_t ReadHex(const char* text, int digits) {
    uint32_t value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else break;
        // Each digit moves the earlier ones up four bits: "1F" gives 1, then 0x1F. Eight digits
        // fill the 32-bit value, so no caller asks for more.
        value = (value << 4) | digit;
    }
    return value;
}

void StoreLittle16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void StoreLittle32(uint8_t* p, uint32_t v) {
    StoreLittle16(p, v);
    StoreLittle16(p + 2, v >> 16);
}

void FormatHexBytes(const uint8_t* bytes, int count, char* out) {
    // Size 3 is two digits and a 0, and each pass overwrites the 0 of the one before. The output
    // therefore needs 2 * count + 1 characters.
    for (int i = 0; i < count; ++i) std::snprintf(out + 2 * i, 3, "%02X", bytes[i]);
}

}  // namespace

uint32_t FUID::GetWord1() const { return ReadLittle32(id_.bytes); }
// The group stored first becomes the upper half: bytes 72 DE 6D 41 give 0xDE72416D.
uint32_t FUID::GetWord2() const { return (ReadLittle16(id_.bytes + 4) << 16) | ReadLittle16(id_.bytes + 6); }
uint32_t FUID::GetWord3() const { return ReadBig32(id_.bytes + 8); }
uint32_t FUID::GetWord4() const { return ReadBig32(id_.bytes + 12); }

void FUID::GetWords(uint32_t& w1, uint32_t& w2, uint32_t& w3, uint32_t& w4) const {
    w1 = GetWord1();
    w2 = GetWord2();
    w3 = GetWord3();
    w4 = GetWord4();
}

bool FUID::Generate() {
    InterfaceId fresh;
    if (!platform::GenerateGuid(fresh.bytes)) return false;
    id_ = fresh;
    return true;
}

bool FUID::IsValid() const {
    for (uint8_t b : id_.bytes)
        if (b != 0) return true;
    return false;
}

void FUID::ToPlainText(char* buffer) const {
    if (!buffer) return;
    char tail[17];
    FormatHexBytes(id_.bytes + 8, 8, tail);
    // 8 + 4 + 4 + 16 digits and the 0 make 33 characters, which the caller's buffer must hold.
    std::snprintf(buffer, kPlainTextSize, "%08X%04X%04X%s", ReadLittle32(id_.bytes), ReadLittle16(id_.bytes + 4),
                  ReadLittle16(id_.bytes + 6), tail);
}

bool FUID::FromPlainText(const char* text) {
    if (!text || std::strlen(text) != 32) return false;
    // The text shows the number's high digits first while memory holds its low byte first:
    // "12345678" is stored as 78 56 34 12.
    StoreLittle32(id_.bytes, ReadHex(text, 8));
    StoreLittle16(id_.bytes + 4, ReadHex(text + 8, 4));
    StoreLittle16(id_.bytes + 6, ReadHex(text + 12, 4));
    for (int i = 0; i < 8; ++i) id_.bytes[8 + i] = static_cast<uint8_t>(ReadHex(text + 16 + 2 * i, 2));
    return true;
}

void FUID::ToRegistryText(char* buffer) const {
    if (!buffer) return;
    char group4[5];
    char group5[13];
    FormatHexBytes(id_.bytes + 8, 2, group4);
    FormatHexBytes(id_.bytes + 10, 6, group5);
    std::snprintf(buffer, kRegistryTextSize, "{%08X-%04X-%04X-%s-%s}", ReadLittle32(id_.bytes),
                  ReadLittle16(id_.bytes + 4), ReadLittle16(id_.bytes + 6), group4, group5);
}

bool FUID::FromRegistryText(const char* text) {
    // 32 digits, four hyphens and two braces make 38. The checked length keeps the offsets below
    // inside the text; 1, 10, 15, 20 and 25 each step over one separator.
    if (!text || std::strlen(text) != 38) return false;
    StoreLittle32(id_.bytes, ReadHex(text + 1, 8));
    StoreLittle16(id_.bytes + 4, ReadHex(text + 10, 4));
    StoreLittle16(id_.bytes + 6, ReadHex(text + 15, 4));
    for (int i = 0; i < 2; ++i) id_.bytes[8 + i] = static_cast<uint8_t>(ReadHex(text + 20 + 2 * i, 2));
    for (int i = 0; i < 6; ++i) id_.bytes[10 + i] = static_cast<uint8_t>(ReadHex(text + 25 + 2 * i, 2));
    return true;
}

// A style outside the first three cases, kClassIid included, gets the class form. Text longer than
// bufferSize is cut but still terminated.
void FUID::Print(int32_t style, char* buffer, int32_t bufferSize) const {
    const char* format;
    switch (style) {
        case kInlineUid: format = "INLINE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)"; break;
        case kDeclareUid: format = "DECLARE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)"; break;
        case kFuid: format = "FUID (0x%08X, 0x%08X, 0x%08X, 0x%08X)"; break;
        default: format = "DECLARE_CLASS_IID (Interface, 0x%08X, 0x%08X, 0x%08X, 0x%08X)"; break;
    }
    if (buffer && bufferSize > 0) {
        std::snprintf(buffer, static_cast<size_t>(bufferSize), format, GetWord1(), GetWord2(), GetWord3(), GetWord4());
        return;
    }
    // The longest form, the class one, takes 77 characters and a 0, so it fits.
    char own[128];
    std::snprintf(own, sizeof own, format, GetWord1(), GetWord2(), GetWord3(), GetWord4());
    platform::DebugOutput(own);
    platform::DebugOutput("\n");
}
