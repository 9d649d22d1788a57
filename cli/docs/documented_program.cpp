/*
 * Copies what CLI11's tables hold about options and commands into plain strings, so that the
 * manual page and the completions need not ask the parser. DocumentProgram reads the program's own
 * options first and then each command; both go through DocumentOptions, which picks and orders
 * them. Choices and TakesPath work later from the copied value text alone, so the spelling of that
 * text decides how a value is completed.
 */
#include "cli/docs/documented_program.h"

#include <algorithm>

namespace cli {
namespace {

DocumentedOption Document(const CLI::Option& option) {
    DocumentedOption documented;
    for (const std::string& name : option.get_snames()) documented.names.push_back("-" + name);
    for (const std::string& name : option.get_lnames()) documented.names.push_back("--" + name);
    // An option that can stand without a value has a minimum of 0 and keeps an empty valueText, so
    // TakesValue() treats it like a flag.
    if (option.get_expected_min() > 0) documented.valueText = option.get_option_text();
    documented.description = option.get_description();
    return documented;
}

// The options of one command as its help lists them: group by group, each group in the order of its first option.
std::vector<DocumentedOption> DocumentOptions(const CLI::App& app) {
    const auto shown = app.get_options(
        [](const CLI::Option* option) { return !option->get_positional() && !option->get_group().empty(); });
    std::vector<std::string> groups;
    for (const CLI::Option* option : shown)
        if (std::find(groups.begin(), groups.end(), option->get_group()) == groups.end())
            groups.push_back(option->get_group());
    std::vector<DocumentedOption> options;
    // Options a, b, c in the groups X, Y, X come out as a, c, b.
    for (const std::string& group : groups)
        for (const CLI::Option* option : shown)
            if (option->get_group() == group) options.push_back(Document(*option));
    return options;
}

}  // namespace

std::vector<std::string> DocumentedOption::Choices() const {
    std::vector<std::string> choices;
    if (valueText.find('|') == std::string::npos) return choices;
    size_t start = 0;
    // In "s16|s24|float" the bars are found at 3 and 7, which yields "s16" and "s24" and leaves
    // start at 8; the rest, "float", is added after the loop.
    for (size_t bar; (bar = valueText.find('|', start)) != std::string::npos; start = bar + 1)
        choices.push_back(valueText.substr(start, bar - start));
    choices.push_back(valueText.substr(start));
    return choices;
}

bool DocumentedOption::TakesPath() const {
    for (const char* word : {"FILE", "FOLDER", "DIR"}) {
        const std::string ending = word;
        // The size is tested first because the subtraction would wrap around for a shorter text.
        if (valueText.size() >= ending.size() &&
            valueText.compare(valueText.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

DocumentedProgram DocumentProgram(const CLI::App& app) {
    DocumentedProgram program;
    program.globalOptions = DocumentOptions(app);
    // With an empty filter CLI11 gives every subcommand; without an argument it would give those
    // found on a parsed command line.
    for (const CLI::App* command : app.get_subcommands({})) {
        DocumentedCommand documented;
        documented.name = command->get_name();
        documented.description = command->get_description();
        for (const CLI::Option* positional :
             command->get_options([](const CLI::Option* option) { return option->get_positional(); }))
            documented.arguments += (documented.arguments.empty() ? "" : " ") + positional->get_option_text();
        // Every command's own --help is the program's --help, documented once with the options for every command.
        for (DocumentedOption& option : DocumentOptions(*command))
            if (std::find(option.names.begin(), option.names.end(), "--help") == option.names.end())
                documented.options.push_back(std::move(option));
        program.commands.push_back(std::move(documented));
    }
    return program;
}

}  // namespace cli
