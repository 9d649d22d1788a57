#pragma once
#include <string>

// The bridge from the program's UTF-8 names to the wide API of Windows.
namespace cli {

// The path as the wide API takes it: made absolute and given the \\?\ prefix (\\?\UNC\ for a share), so that
// no call stops at 260 characters; a device (NUL, \\.\...) and a path with the prefix already stay as they are,
// but for "/" turned into "\".
// Empty when the name is not valid UTF-8 or cannot be made absolute.
std::wstring SystemPath(const std::string& path);

// UTF-8 and UTF-16 of the system; false on text that is not valid in its encoding (a lone surrogate).
bool WideFromUtf8(const std::string& text, std::wstring& wide);
bool Utf8FromWide(const wchar_t* text, size_t unitCount, std::string& out);

// The system's sentence for an error code of GetLastError, without its final period.
std::string SystemErrorText(unsigned long code);

// The errno that the C runtime gives for an error code of GetLastError.
int ErrnoFromSystemError(unsigned long code);

}  // namespace cli
