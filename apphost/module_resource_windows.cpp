#include <windows.h>

#include <new>

#include "apphost/module_resource.h"

// The templates are raw-data resources of the DLL; the system finds them by the instance
// handle, with names compared without regard to case, in whatever language they carry.
namespace apphost {
namespace {

const wchar_t* const kRawData = MAKEINTRESOURCEW(10);  // RT_RCDATA

BOOL CALLBACK TakeFirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
    *reinterpret_cast<WORD*>(found) = language;
    return FALSE;
}

// The lookup without a language falls back to neutral and the user's languages; a resource
// kept only in another language is then taken in the first language it has.
HRSRC FindInAnyLanguage(HMODULE module, const wchar_t* name) {
    if (HRSRC found = FindResourceW(module, name, kRawData)) return found;
    WORD language = 0xFFFF;
    EnumResourceLanguagesW(module, kRawData, name, TakeFirstLanguage, reinterpret_cast<LONG_PTR>(&language));
    return language == 0xFFFF ? nullptr : FindResourceExW(module, kRawData, name, language);
}

}  // namespace

bool FindModuleResource(void* moduleHandle, const std::u16string& name, std::string& bytes) {
    if (!moduleHandle || name.empty()) return false;
    const auto module = static_cast<HMODULE>(moduleHandle);
    const auto* wideName = reinterpret_cast<const wchar_t*>(name.c_str());
    HRSRC found = FindInAnyLanguage(module, wideName);
    if (!found) return false;
    const DWORD byteCount = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return false;
    try {
        bytes.assign(static_cast<const char*>(data), byteCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace apphost
