// The manual page and the shell completions come from the option tables at build time: every option a --help
// lists is in the page's section for its command and offered by the completions.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "cli_fixture.h"

namespace cli_test {
namespace {

const std::string kDocs = MP3_BUILD_DIR "/docs/";
const std::string kGlobal = "OPTIONS FOR EVERY COMMAND";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The words at the start of a line of a listing that are option names ("-y,--overwrite N" gives -y, --overwrite).
std::vector<std::string> LeadingOptionNames(const std::string& line, size_t indent) {
    std::vector<std::string> names;
    if (line.size() <= indent || line.compare(0, indent, std::string(indent, ' ')) != 0 || line[indent] != '-')
        return names;
    std::istringstream words(line.substr(indent));
    for (std::string word; words >> word && word[0] == '-';) {
        std::istringstream parts(word);
        for (std::string name; std::getline(parts, name, ',');)
            if (name.size() > 1) names.push_back(name);
    }
    return names;
}

// The options a --help lists, and the commands the program's --help lists.
struct Help {
    std::vector<std::string> options, commands;
};

Help ReadHelp(const std::string& text) {
    Help help;
    bool inCommands = false;
    for (const std::string& line : Lines(text)) {
        if (!line.empty() && line[0] != ' ') inCommands = line == "Commands:";
        if (inCommands && line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ')
            help.commands.push_back(line.substr(2, line.find(' ', 2) - 2));
        for (const std::string& name : LeadingOptionNames(line, 2)) help.options.push_back(name);
    }
    return help;
}

// The option names each section of the rendered page lists at its entries.
std::map<std::string, std::set<std::string>> ManPageOptions(const std::string& rendered) {
    std::map<std::string, std::set<std::string>> sections;
    std::string section;
    for (const std::string& line : Lines(rendered)) {
        if (!line.empty() && std::isupper(static_cast<unsigned char>(line[0]))) section = line;
        for (const std::string& name : LeadingOptionNames(line, 7)) sections[section].insert(name);
    }
    return sections;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class Docs : public CliTest {
protected:
    // What bash offers for the words typed so far, the last one being completed.
    std::set<std::string> BashOffers(const std::string& words) {
        WriteFileBytes(PathOf("complete.sh"), "source /usr/share/bash-completion/bash_completion; source '" + kDocs +
                                                  "mp3host.bash'; COMP_WORDS=(" + words +
                                                  "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                                  "COMP_LINE='" +
                                                  words +
                                                  "'; COMP_POINT=${#COMP_LINE}; _mp3host; "
                                                  "printf '%s\\n' \"${COMPREPLY[@]}\"");
        const std::vector<std::string> offered = Lines(Shell("bash '" + PathOf("complete.sh") + "'"));
        std::set<std::string> offers;
        for (const std::string& word : offered)
            if (!word.empty()) offers.insert(word);
        return offers;
    }
    // The zsh script's description of each option, as text: the global ones, then those of one command.
    static std::string ZshBlock(const std::string& script, const std::string& command) {
        if (command.empty()) return script.substr(0, script.find("\n)\n"));
        const size_t start = script.find("\n      " + command + ")\n");
        if (start == std::string::npos) return {};
        return script.substr(start, script.find(" ;;\n", start) - start);
    }
};

TEST_F(Docs, EveryOptionOfEveryHelpIsInThePageAndTheCompletions) {
    const std::string rendered = Shell("MANWIDTH=400 man -l '" + kDocs + "mp3host.1.gz' 2>&1");
    const auto page = ManPageOptions(rendered);
    const std::string zsh = ReadFileBytes(kDocs + "_mp3host");
    const Help program = ReadHelp(RunOk({"--help"}).out);
    ASSERT_GE(program.commands.size(), 5u) << "no commands found in mp3host --help";
    ASSERT_GE(program.options.size(), 5u);

    std::vector<std::string> commands = {""};
    commands.insert(commands.end(), program.commands.begin(), program.commands.end());
    for (const std::string& command : commands) {
        SCOPED_TRACE(command.empty() ? "mp3host --help" : "mp3host " + command + " --help");
        const Help help = command.empty() ? program : ReadHelp(RunOk({command, "--help"}).out);
        const std::string section = command.empty() ? kGlobal : Upper(command) + " OPTIONS";
        const std::set<std::string> inPage = page.count(section) ? page.at(section) : std::set<std::string>{};
        const std::set<std::string> bash = BashOffers(command.empty() ? "mp3host -" : "mp3host " + command + " -");
        for (const std::string& option : help.options) {
            // A command's --help is the program's, listed once with the options for every command.
            const bool global = command.empty() || option == "-h" || option == "--help";
            EXPECT_TRUE(inPage.count(option) || (global && page.count(kGlobal) && page.at(kGlobal).count(option)))
                << option << " not in the manual page's " << section;
            if (option.size() > 2) {
                EXPECT_TRUE(bash.count(option)) << option << " not offered by bash";
            }
            EXPECT_NE(ZshBlock(zsh, global ? "" : command).find("'" + option + "["), std::string::npos)
                << option << " not in zsh's completion";
        }
        if (!command.empty()) {
            EXPECT_TRUE(BashOffers("mp3host " + command + " -").count("--quiet")) << "options for every command";
            EXPECT_TRUE(BashOffers("mp3host --quiet " + command.substr(0, 2)).count(command));
        }
    }
}

TEST_F(Docs, PageAndScriptsAreWellFormed) {
    EXPECT_EQ(Shell("groff -man -ww -z '" + kDocs + "mp3host.1' 2>&1"), "") << "groff warnings";
    EXPECT_EQ(Shell("bash -n '" + kDocs + "mp3host.bash' 2>&1"), "");
    EXPECT_EQ(Shell("zsh -n '" + kDocs + "_mp3host' 2>&1"), "");
}

// Values: the words an option takes and paths, per command (export's --channels is not settings' --channels).
TEST_F(Docs, BashCompletesValuesAndFiles) {
    WriteFileBytes(PathOf("song.mp3"), "x");
    const struct {
        std::string words;
        std::string offered;
    } cases[] = {{"mp3host import a.mp3 --format f", "float"},
                 {"mp3host import a.mp3 --type a", "aiff"},
                 {"mp3host --prefs " + PathOf("so"), PathOf("song.mp3")},
                 {"mp3host info " + PathOf("so"), PathOf("song.mp3")},
                 {"mp3host -j 4 im", "import"}};
    for (const auto& c : cases) EXPECT_TRUE(BashOffers(c.words).count(c.offered)) << c.words;
    EXPECT_TRUE(BashOffers("mp3host export a.wav --bitrate 1").empty()) << "a number is no file name";
}

// The page says what the program does where the tables cannot: export's tags from its sources.
TEST_F(Docs, PageDescribesTagsFromSources) {
    const std::string rendered = Shell("MANWIDTH=1000 man -l '" + kDocs + "mp3host.1.gz' 2>&1");
    EXPECT_NE(rendered.find("also when the input has tags of its own"), std::string::npos);
    EXPECT_EQ(rendered.find("written only when a tag option"), std::string::npos);
}

}  // namespace
}  // namespace cli_test
