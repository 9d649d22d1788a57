#include <windows.h>
#include <objbase.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

#include "base/platform/platform.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");
static_assert(sizeof(GUID) == 16);

namespace platform {
namespace {

HMODULE g_moduleHandle = nullptr;

// Code page 0 reaches the system as CP_ACP; the system knows every other number itself.
UINT SystemCodePage(uint32_t codePage) { return codePage == kCodePageAnsi ? CP_ACP : codePage; }

}  // namespace

bool GenerateGuid(uint8_t out[16]) {
    GUID guid;
    if (FAILED(CoCreateGuid(&guid))) return false;
    std::memcpy(out, &guid, sizeof guid);
    return true;
}

void DebugOutput(const char* text) {
    if (text) OutputDebugStringA(text);
}

void* ModuleHandle() {
    if (g_moduleHandle) return g_moduleHandle;
    // Linked into a program rather than loaded as a DLL: the program's file holds this code.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleHandle), &self);
    return self;
}

bool MultiByteToWide(uint32_t codePage, const char* text, size_t byteCount, std::u16string& out) {
    if (!text && byteCount) return false;
    if (byteCount == 0) {
        out.clear();
        return true;
    }
    if (byteCount > INT_MAX) return false;
    const UINT systemCodePage = SystemCodePage(codePage);
    const int inCount = static_cast<int>(byteCount);
    const int unitCount = MultiByteToWideChar(systemCodePage, MB_ERR_INVALID_CHARS, text, inCount, nullptr, 0);
    if (unitCount <= 0) return false;
    try {
        std::u16string wide(static_cast<size_t>(unitCount), u'\0');
        if (MultiByteToWideChar(systemCodePage, MB_ERR_INVALID_CHARS, text, inCount,
                                reinterpret_cast<wchar_t*>(wide.data()), unitCount) != unitCount)
            return false;
        out = std::move(wide);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool WideToMultiByte(uint32_t codePage, const char16_t* text, size_t unitCount, std::string& out) {
    if (!text && unitCount) return false;
    if (unitCount == 0) {
        out.clear();
        return true;
    }
    if (unitCount > INT_MAX) return false;
    const UINT systemCodePage = SystemCodePage(codePage);
    const auto* wide = reinterpret_cast<const wchar_t*>(text);
    const int inCount = static_cast<int>(unitCount);
    // Nothing is replaced: a lone surrogate (UTF-8) or a character the ANSI page lacks fails the
    // conversion instead of turning into a default character.
    const bool utf8 = systemCodePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : 0;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int byteCount =
        WideCharToMultiByte(systemCodePage, flags, wide, inCount, nullptr, 0, nullptr, usedDefaultOut);
    if (byteCount <= 0 || usedDefault) return false;
    try {
        std::string bytes(static_cast<size_t>(byteCount), '\0');
        if (WideCharToMultiByte(systemCodePage, flags, wide, inCount, bytes.data(), byteCount, nullptr,
                                usedDefaultOut) != byteCount ||
            usedDefault)
            return false;
        out = std::move(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int CompareNoCase8(const char* a, const char* b) { return _stricmp(a, b); }

int CompareNoCase16(const char16_t* a, const char16_t* b) {
    return _wcsicmp(reinterpret_cast<const wchar_t*>(a), reinterpret_cast<const wchar_t*>(b));
}

}  // namespace platform

// The system tells the DLL its instance handle when it attaches to a process.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) platform::g_moduleHandle = instance;
    return TRUE;
}
