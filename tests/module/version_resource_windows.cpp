// Both binaries of the package carry a version resource naming the product and the project's version, as the
// file's properties show them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// One string of the resource's U.S. English UTF-16 table, or nothing.
std::wstring VersionString(const std::vector<char>& block, const wchar_t* name) {
    // VerQueryValueW points value into the block instead of copying, so the text is copied out
    // before returning and the block need only live through the call.
    void* value = nullptr;
    UINT charCount = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    // A count of zero has to leave here, as the subtraction below would wrap around.
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &charCount) || !value || charCount == 0) return {};
    // The count includes the terminating null: "mp3host" is reported as 8 and yields 7 characters.
    return std::wstring(static_cast<const wchar_t*>(value), charCount - 1);
}

// Widens byte by byte, which is correct for ASCII alone; paths and version text passed in must
// keep to it.
std::wstring Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

}  // namespace

TEST(VersionResource, TheModuleAndTheProgramNameTheirProductAndTheProjectsVersion) {
    struct Case {
        std::string file;
        std::wstring product;
        DWORD fileType;
    };
    const Case cases[] = {
        {MP3_MODULE_PATH, L"MPEG 1 Layer 3 (Harwendale)", VFT_DLL},
        {std::string(MP3_BUILD_DIR) + "/mp3host.exe", L"mp3host", VFT_APP},
    };
    for (const Case& c : cases) {
        const std::wstring path = Wide(c.file);
        // A size of 0 means the file is missing or carries no version resource.
        const DWORD byteCount = GetFileVersionInfoSizeW(path.c_str(), nullptr);
        ASSERT_GT(byteCount, 0u) << c.file << " has no version resource";
        std::vector<char> block(byteCount);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, byteCount, block.data())) << c.file;

        EXPECT_EQ(VersionString(block, L"ProductName"), c.product) << c.file;
        EXPECT_EQ(VersionString(block, L"ProductVersion"), Wide(MP3_PROJECT_VERSION)) << c.file;
        EXPECT_EQ(VersionString(block, L"FileVersion"), Wide(MP3_PROJECT_VERSION)) << c.file;
        EXPECT_EQ(VersionString(block, L"CompanyName"), L"Valdoreth Media Technologies") << c.file;
        EXPECT_FALSE(VersionString(block, L"FileDescription").empty()) << c.file;

        void* fixed = nullptr;
        UINT fixedByteCount = 0;
        // The root path "\\" selects the fixed binary part, which holds numbers apart from the
        // strings checked above.
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &fixed, &fixedByteCount)) << c.file;
        ASSERT_EQ(fixedByteCount, sizeof(VS_FIXEDFILEINFO)) << c.file;
        const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        EXPECT_EQ(info->dwFileType, c.fileType) << c.file;
        // Each DWORD packs two 16-bit parts: 0x00020005 followed by a high word of 0 reads
        // "2.5.0". The fourth part is left out here, but the two comparisons below cover it.
        const std::string numbers = std::to_string(HIWORD(info->dwProductVersionMS)) + "." +
                                    std::to_string(LOWORD(info->dwProductVersionMS)) + "." +
                                    std::to_string(HIWORD(info->dwProductVersionLS));
        EXPECT_EQ(numbers, MP3_PROJECT_VERSION) << c.file;
        EXPECT_EQ(info->dwFileVersionMS, info->dwProductVersionMS) << c.file;
        EXPECT_EQ(info->dwFileVersionLS, info->dwProductVersionLS) << c.file;
    }
}
