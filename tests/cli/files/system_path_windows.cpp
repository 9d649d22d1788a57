#include "cli/files/system_path_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

TEST(SystemPath, GivesTheWideApiAnAbsolutePathWithTheLongPathPrefix) {
    wchar_t current[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    std::wstring currentFolder = current;
    // At a drive root the current directory already ends in a backslash, as in C:\, so one added
    // blindly would be doubled in the path the relative case expects.
    if (currentFolder.back() != L'\\') currentFolder += L'\\';
    const struct {
        const char* path;
        std::wstring expected;
    } cases[] = {
        {"C:/music/\xC3\x87/./a.wav", L"\\\\?\\C:\\music\\\u00C7\\a.wav"},
        {"C:\\music\\..\\\xE6\x97\xA5\xE6\x9C\xAC.mp3", L"\\\\?\\C:\\\u65E5\u672C.mp3"},
        {"\\\\server\\share\\a.mp3", L"\\\\?\\UNC\\server\\share\\a.mp3"},
        {"\\\\?\\C:\\kept as\\given", L"\\\\?\\C:\\kept as\\given"},
        {"\\\\?\\C:\\kept as/given", L"\\\\?\\C:\\kept as\\given"},
        {"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
        {"NUL", L"\\\\.\\NUL"},
        {"a \xF0\x9F\x8E\xB5.mp3", L"\\\\?\\" + currentFolder + L"a \U0001F3B5.mp3"},
        {"", L""},
        {"not UTF-8 \xC7", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::SystemPath(c.path), c.expected) << c.path;
}

}  // namespace
