// The UI descriptions inside the built module: the same bytes as resources/,
// in the form the templates are kept in, found by the host from the module's handle.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <string>

#include "apphost/loaded_module.h"
#include "apphost/module_resource.h"

namespace {

// Binary mode keeps the CR LF line ends for a comparison by bytes. A file that can't be opened
// gives an empty string.
std::string ReadSourceFile(const std::string& name) {
    std::ifstream file(std::string(MP3_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The load address of the module file, as the module itself records it.
void* ModuleHandleOf(const char* path) {
    // RTLD_NOLOAD finds the library only if it is already loaded, so the module has to be loaded
    // before this call. The handle is a further reference, which dlclose gives back below.
    void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return nullptr;
    // Any address inside the module would do: dladdr turns it into the base address of the file
    // that contains it.
    void* symbol = dlsym(library, "GetPluginFactory");
    Dl_info info{};
    const bool found = symbol && dladdr(symbol, &info) != 0;
    dlclose(library);
    return found ? info.dli_fbase : nullptr;
}

// Loads the module, then looks up its address. The handle is a plain address, good only while
// module_ keeps the library loaded.
class EmbeddedResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = apphost::LoadedModule::Load(MP3_MODULE_PATH, error_);
        ASSERT_TRUE(module_) << error_;
        handle_ = ModuleHandleOf(MP3_MODULE_PATH);
        ASSERT_NE(handle_, nullptr);
    }

    std::string error_;
    std::unique_ptr<apphost::LoadedModule> module_;
    void* handle_ = nullptr;
};

TEST_F(EmbeddedResourcesTest, TheModuleCarriesTheTemplatesByteForByte) {
    // Names are matched without regard to case, so the upper-case spellings must give the same
    // bytes. The source file is opened by its lower-case name.
    for (const char16_t* name : {u"skin.xml", u"id3v1.xml", u"SKIN.XML", u"ID3V1.XML"}) {
        std::u16string lower(name);
        for (char16_t& unit : lower) {
            if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
        std::string bytes;
        ASSERT_TRUE(apphost::FindModuleResource(handle_, name, bytes));
        EXPECT_EQ(bytes, ReadSourceFile(std::string(lower.begin(), lower.end())));
    }
}

TEST_F(EmbeddedResourcesTest, OnlyTheModulesOwnResourcesAreFound) {
    // Shared by all the lookups below, to show that a failed one leaves the output as it was.
    std::string bytes = "untouched";
    EXPECT_FALSE(apphost::FindModuleResource(handle_, u"other.xml", bytes));
    EXPECT_FALSE(apphost::FindModuleResource(handle_, u"", bytes));
    EXPECT_FALSE(apphost::FindModuleResource(nullptr, u"skin.xml", bytes));
    // A valid address, but on the stack and so outside the module.
    int local = 0;
    EXPECT_FALSE(apphost::FindModuleResource(&local, u"skin.xml", bytes)) << "not a module's handle";
    EXPECT_EQ(bytes, "untouched");
}

// ASCII, CR LF line ends, tab indentation; the editor's description is 925 bytes starting with one space.
TEST(ResourceFiles, KeepTheirTextForm) {
    const struct {
        const char* name;
        size_t byteCount;  // 0: any
        bool leadingSpace;
    } files[] = {{"skin.xml", 0, false}, {"id3v1.xml", 925, true}};
    for (const auto& file : files) {
        const std::string bytes = ReadSourceFile(file.name);
        ASSERT_FALSE(bytes.empty()) << file.name;
        if (file.byteCount) {
            EXPECT_EQ(bytes.size(), file.byteCount) << file.name;
        }
        EXPECT_EQ(bytes[0] == ' ', file.leadingSpace) << file.name;
        EXPECT_EQ(bytes[file.leadingSpace ? 1 : 0], '<') << file.name;
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << file.name;
        for (size_t i = 0; i < bytes.size(); ++i) {
            // A plain char may be signed; bytes from 0x80 up would then be negative and pass the
            // ASCII check.
            const auto byte = static_cast<unsigned char>(bytes[i]);
            ASSERT_LT(byte, 0x80) << file.name << " at " << i;
            // The two checks together demand pairs: a lone LF fails here, a lone CR in the next
            // one.
            if (byte == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << file.name << " at " << i;
            }
            if (byte == '\r') {
                ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << file.name << " at " << i;
            }
            // Indentation: after a line end only tabs come before the next element.
            if (byte == '\n' && i + 1 < bytes.size()) {
                // In CR LF tab tab '<' the scan stops at '<' and passes. A space or an empty line
                // stops it earlier and fails.
                size_t j = i + 1;
                while (j < bytes.size() && bytes[j] == '\t') ++j;
                if (j < bytes.size()) {
                    ASSERT_EQ(bytes[j], '<') << file.name << " at " << j;
                }
            }
        }
    }
}

}  // namespace
