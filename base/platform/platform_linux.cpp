#include <dlfcn.h>
#include <sys/random.h>

#include <cstdio>
#include <cctype>
#include <cstdlib>

#include "base/platform/platform.h"
#include "base/utf8.h"

namespace platform {
namespace {

// Written once by the constructor function below and only read afterwards; it stays null if dladdr
// finds nothing.
void* g_moduleHandle = nullptr;

// The load address of the file this code lives in stands for the instance handle.
__attribute__((constructor)) void RecordModuleHandle() {
    // dladdr maps an address to the loaded file that contains it, so this function's own address
    // leads to this module and not to the host program.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&RecordModuleHandle), &info) != 0) g_moduleHandle = info.dli_fbase;
}

}  // namespace

bool GenerateGuid(uint8_t out[16]) {
    uint8_t bytes[16];
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, so each pass requests only the rest: after
    // 10 bytes, the next asks for 6.
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got <= 0) return false;
        filled += static_cast<size_t>(got);
    }
    // Byte 7 holds the high byte of the third group (little-endian), byte 8 the variant.
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
    // Keeps the low six bits and sets the top two to binary 10, so 0xFF becomes 0xBF. The line
    // above likewise turns 0xAB into 0x4B.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    for (size_t i = 0; i < sizeof bytes; ++i) out[i] = bytes[i];
    return true;
}

void DebugOutput(const char* text) {
    // Only the presence of the variable counts, not its value, and it is looked up on each call
    // with a text.
    if (text && std::getenv("MP3HANDLER_DEBUG")) std::fputs(text, stderr);
}

void* ModuleHandle() { return g_moduleHandle; }

}  // namespace platform

namespace platform {
namespace {

// Windows-1252 code points of the bytes 0x80 to 0x9F. The five bytes without a
// character (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same
// number, as in the system's own table: every byte sequence converts, and back.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool DecodeWindows1252(const char* text, size_t byteCount, std::u16string& out) {
    std::u16string wide;
    wide.reserve(byteCount);
    for (size_t i = 0; i < byteCount; ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // miss the table.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80 && byte <= 0x9F) {
            wide.push_back(kWindows1252High[byte - 0x80]);
        } else {
            wide.push_back(byte);
        }
    }
    out = std::move(wide);
    return true;
}

bool EncodeWindows1252(const char16_t* text, size_t unitCount, std::string& out) {
    std::string bytes;
    bytes.reserve(unitCount);
    for (size_t i = 0; i < unitCount; ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            bytes.push_back(static_cast<char>(unit));
            continue;
        }
        // Searches the decoding table backwards: U+2122 is found at index 25 and becomes byte
        // 0x99. A unit found nowhere fails the whole conversion.
        size_t j = 0;
        while (j < 32 && kWindows1252High[j] != unit) ++j;
        if (j == 32) return false;
        bytes.push_back(static_cast<char>(0x80 + j));
    }
    out = std::move(bytes);
    return true;
}

// Strict, as MB_ERR_INVALID_CHARS: invalid input fails the conversion.
bool DecodeUtf8(const char* text, size_t byteCount, std::u16string& out) {
    std::u16string wide;
    wide.reserve(byteCount);
    if (!utf8::AppendUtf16(text, byteCount, wide, utf8::Malformed::kFail)) return false;
    out = std::move(wide);
    return true;
}

bool EncodeUtf8(const char16_t* text, size_t unitCount, std::string& out) {
    std::string bytes;
    // Three bytes per unit is the upper bound, since a surrogate pair spends two units on four
    // bytes.
    bytes.reserve(unitCount * 3);
    for (size_t i = 0; i < unitCount; ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate must be followed by a low one. The bound is tested first so that
            // the next unit is read only if it exists.
            if (i + 1 >= unitCount || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        if (cp < 0x80) {
            bytes.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // The lead byte takes the bits above the low six: U+00E9 becomes C3 A9.
            bytes.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    out = std::move(bytes);
    return true;
}

char16_t FoldCase(char16_t unit) {
    // As the C runtime folds in its default "C" locale: ASCII letters only.
    if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit + 32);
    return unit;
}

}  // namespace

bool MultiByteToWide(uint32_t codePage, const char* text, size_t byteCount, std::u16string& out) {
    // A null text is accepted with a count of 0 and then converts to an empty result.
    if (!text && byteCount) return false;
    if (codePage == kCodePageUtf8) return DecodeUtf8(text, byteCount, out);
    if (codePage == kCodePageAnsi) return DecodeWindows1252(text, byteCount, out);
    return false;
}

bool WideToMultiByte(uint32_t codePage, const char16_t* text, size_t unitCount, std::string& out) {
    if (!text && unitCount) return false;
    if (codePage == kCodePageUtf8) return EncodeUtf8(text, unitCount, out);
    if (codePage == kCodePageAnsi) return EncodeWindows1252(text, unitCount, out);
    return false;
}

int CompareNoCase8(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // tolower is defined only for unsigned char values and EOF, hence the cast. It follows the
        // current C locale, while the 16-bit version folds ASCII alone.
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        // Stops at the first difference or at the shared end. A shorter text meets its 0 first and
        // sorts before the longer: "ab" against "abc" gives 0 - 99.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

int CompareNoCase16(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        const int ca = FoldCase(*a);
        const int cb = FoldCase(*b);
        // Units beyond ASCII compare by number, so U+00C9 and U+00E9 differ, giving -32.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

}  // namespace platform
