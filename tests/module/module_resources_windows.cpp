// The DLL carries the UI templates as raw-data resources, byte for byte the files of
// resources/, and the host finds them through the instance handle the system gave the DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "apphost/module_resource.h"

namespace {

// Binary mode keeps line ends as they are, which an exact comparison with the resource needs. A
// file that cannot be opened gives an empty string, so callers check for that.
std::string SourceFile(const std::string& name) {
    std::ifstream in(std::string(MP3_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ModuleResources : public testing::Test {
protected:
    void SetUp() override {
        // The flag makes the system look for the DLL's own dependencies beside the DLL instead of
        // beside the test program; it needs an absolute path.
        module_ = LoadLibraryExA(MP3_MODULE_PATH, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_NE(module_, nullptr) << "cannot load " << MP3_MODULE_PATH;
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when there is no handle to free.
        if (module_) FreeLibrary(module_);
    }

    HMODULE module_ = nullptr;
};

TEST_F(ModuleResources, BothTemplatesAreFoundByNameInAnyCaseWithTheirExactBytes) {
    struct Case {
        const char16_t* name;
        const char* file;
    };
    const Case cases[] = {
        {u"skin.xml", "skin.xml"},
        {u"SKIN.XML", "skin.xml"},
        {u"id3v1.xml", "id3v1.xml"},
        {u"ID3V1.XML", "id3v1.xml"},
    };
    for (const Case& c : cases) {
        const std::string expected = SourceFile(c.file);
        // Without this check a missing source file would match an empty resource.
        ASSERT_FALSE(expected.empty()) << c.file;
        std::string bytes;
        ASSERT_TRUE(apphost::FindModuleResource(module_, c.name, bytes)) << c.file;
        EXPECT_EQ(bytes, expected) << c.file;
    }
}

TEST_F(ModuleResources, TheEditorTemplateIsGermanRawData) {
    EXPECT_NE(FindResourceExW(module_, MAKEINTRESOURCEW(10), L"ID3V1.XML", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)),
              nullptr);
    // 1031 is the same language as above, written as a number: (1 << 10) | 7.
    HRSRC found = FindResourceExW(module_, MAKEINTRESOURCEW(10), L"ID3V1.XML", 1031);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(module_, found), 925u);
}

TEST_F(ModuleResources, UnknownNamesAndHandlesFindNothing) {
    std::string bytes = "untouched";
    EXPECT_FALSE(apphost::FindModuleResource(module_, u"skin", bytes));
    EXPECT_FALSE(apphost::FindModuleResource(module_, u"", bytes));
    EXPECT_FALSE(apphost::FindModuleResource(nullptr, u"skin.xml", bytes));
    // The program itself carries no templates.
    EXPECT_FALSE(apphost::FindModuleResource(GetModuleHandleW(nullptr), u"skin.xml", bytes));
    // One check after all four calls is enough, as a write by any of them would have changed the
    // text.
    EXPECT_EQ(bytes, "untouched");
}

}  // namespace
