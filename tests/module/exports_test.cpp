/*
 * Runs nm on the built module and compares the dynamic symbols it defines with the exact list of
 * entry points, so one export too many fails as surely as a missing one. On Windows the test is
 * skipped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// What the dynamic linker sees defined in the module file, by symbol name and nm's type letter.
std::multiset<std::pair<std::string, char>> DefinedDynamicSymbols(const std::string& path, bool& ran) {
    // A multiset keeps repeated entries, so a symbol listed twice also fails the comparison.
    std::multiset<std::pair<std::string, char>> symbols;
    const std::string command = "nm -D --defined-only '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ran = pipe != nullptr;
    if (!pipe) return symbols;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) symbols.insert({name, type[0]});
    }
    // The exit status of nm decides here: without it, a failed run would look like a module with
    // no symbols.
    ran = pclose(pipe) == 0;
    return symbols;
}

TEST(ModuleExports, TheModuleDefinesOnlyItsThreeEntryPoints) {
#ifdef _WIN32
    GTEST_SKIP() << "a DLL has an export table, not ELF dynamic symbols; exports.def lists the three";
#endif
    bool ran = false;
    const auto symbols = DefinedDynamicSymbols(MP3_MODULE_PATH, ran);
    ASSERT_TRUE(ran) << "nm could not read " << MP3_MODULE_PATH;
    const std::multiset<std::pair<std::string, char>> expected = {
        {"ExitDll", 'T'}, {"GetPluginFactory", 'T'}, {"InitDll", 'T'}};
    EXPECT_EQ(symbols, expected);
}

}  // namespace
