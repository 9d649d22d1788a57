#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Everything that differs between operating systems. One implementation file per system.
namespace platform {

// 16 fresh bytes with the version and variant bits of a random UUID; false on failure.
bool GenerateGuid(uint8_t out[16]);

// Debugger output; silent unless the system's debugging channel asks for it.
void DebugOutput(const char* text);

// The module's instance handle, recorded when the module file was loaded.
void* ModuleHandle();

// Code page 0 is the system's ANSI code page, 65001 UTF-8. Invalid input is an
// error (no replacement characters); `out` is untouched on failure.
constexpr uint32_t kCodePageAnsi = 0;
constexpr uint32_t kCodePageUtf8 = 65001;
bool MultiByteToWide(uint32_t codePage, const char* text, size_t byteCount, std::u16string& out);
bool WideToMultiByte(uint32_t codePage, const char16_t* text, size_t unitCount, std::string& out);

// Case-insensitive comparisons of 0-terminated texts, as the C runtime's _stricmp and _wcsicmp.
int CompareNoCase8(const char* a, const char* b);
int CompareNoCase16(const char16_t* a, const char16_t* b);

}  // namespace platform
