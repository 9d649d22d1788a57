// The project's pages (README.md, docs/, bench/README.md) link to each other by relative paths and headings:
// a moved file or a renamed heading must not leave a link that leads nowhere.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cli_test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = MP3_SOURCE_DIR;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every Markdown page of the project, not those of the build or of installed packages.
std::vector<fs::path> Pages() {
    std::vector<fs::path> pages;
    for (auto it = fs::recursive_directory_iterator(kSource); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == "build" || name == "node_modules" || name[0] == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && it->path().extension() == ".md") pages.push_back(it->path());
    }
    return pages;
}

// A page's lines outside fenced code blocks, with inline code removed: links are taken from prose only.
std::vector<std::string> ProseLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    bool fenced = false;
    for (std::string line; std::getline(stream, line);) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (!fenced) lines.push_back(std::regex_replace(line, std::regex("`[^`]*`"), ""));
    }
    return lines;
}

// The anchor a heading gets where the pages are shown: lower case, punctuation dropped, spaces as hyphens;
// a repeated heading gets -1, -2, ...
std::set<std::string> Anchors(const std::string& text) {
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    std::istringstream stream(text);
    bool fenced = false;
    for (std::string line; std::getline(stream, line);) {
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced || line.empty() || line[0] != '#') continue;
        const size_t start = line.find_first_not_of('#');
        if (start == std::string::npos || line[start] != ' ') continue;
        std::string anchor;
        for (char c : line.substr(start + 1)) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80 || std::isalnum(byte) || c == '-' || c == '_')
                anchor += static_cast<char>(std::tolower(byte));
            else if (c == ' ') anchor += '-';
        }
        const int count = seen[anchor]++;
        anchors.insert(count == 0 ? anchor : anchor + "-" + std::to_string(count));
    }
    return anchors;
}

TEST(DocPages, EveryRelativeLinkLeadsToAFileAndItsHeading) {
    const std::vector<fs::path> pages = Pages();
    ASSERT_FALSE(pages.empty());
    const std::regex link(R"(\[[^\]]*\]\(([^)\s]+)\))");
    for (const fs::path& page : pages) {
        const std::string text = ReadText(page);
        for (const std::string& line : ProseLines(text)) {
            for (std::sregex_iterator it(line.begin(), line.end(), link), end; it != end; ++it) {
                const std::string target = (*it)[1];
                if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
                const size_t hash = target.find('#');
                const std::string file = target.substr(0, hash);
                const fs::path linked = file.empty() ? page : page.parent_path() / file;
                SCOPED_TRACE(page.lexically_relative(kSource).string() + ": " + target);
                if (!fs::exists(linked)) {
                    ADD_FAILURE() << "no such file";
                    continue;
                }
                if (hash != std::string::npos) {
                    EXPECT_EQ(Anchors(ReadText(linked)).count(target.substr(hash + 1)), 1u) << "no such heading";
                }
            }
        }
    }
}

// A benchmark nobody can find how to run is soon one nobody runs.
TEST(DocPages, BenchmarksPageNamesEveryBenchmark) {
    const std::string page = ReadText(kSource / "bench" / "README.md");
    ASSERT_FALSE(page.empty());
    for (const auto& entry : fs::directory_iterator(kSource / "bench")) {
        const fs::path& path = entry.path();
        if (path.extension() == ".cpp") {
            EXPECT_NE(page.find("bench_" + path.stem().string()), std::string::npos) << path.filename();
        }
        if (path.extension() == ".sh") {
            EXPECT_NE(page.find("bench/" + path.filename().string()), std::string::npos) << path.filename();
        }
    }
}

}  // namespace
}  // namespace cli_test
