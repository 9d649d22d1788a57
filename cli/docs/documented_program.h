#pragma once
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace cli {

// One option as its table defines it, for the manual page and the completions.
struct DocumentedOption {
    std::vector<std::string> names;  // "-y", "--overwrite"
    std::string valueText;           // "N", "FILE", "s16|s24|float"; empty for a flag
    std::string description;

    bool TakesValue() const { return !valueText.empty(); }
    // The words a value can be, where the value text lists them ("s16|s24|float").
    std::vector<std::string> Choices() const;
    // Whether the value names a file or a folder, so a shell completes paths.
    bool TakesPath() const;
};

struct DocumentedCommand {
    std::string name;
    std::string description;
    std::string arguments;  // the files, as the help shows them ("IN... OUT"); empty for none
    std::vector<DocumentedOption> options;
};

struct DocumentedProgram {
    std::vector<DocumentedOption> globalOptions;
    std::vector<DocumentedCommand> commands;
};

// What the command line accepts, read from the parser's own tables; options
// kept out of the help are kept out here too.
DocumentedProgram DocumentProgram(const CLI::App& app);

}  // namespace cli
