/*
 * Overrides pieces of CLI11's help formatter so that usage lines and option texts come from the
 * program's own wording, with the library's usage line for a command that has none set.
 */
#include "cli/console/plain_help_formatter.h"

namespace cli {

PlainHelpFormatter::PlainHelpFormatter() {
    label("Positionals", "Files");
    column_width(26);
}

std::string PlainHelpFormatter::make_usage(const CLI::App* app, std::string name) const {
    const auto found = usages_.find(app);
    if (found == usages_.end()) return CLI::Formatter::make_usage(app, std::move(name));
    return "Usage: " + found->second + "\n\n";
}

std::string PlainHelpFormatter::make_option_name(const CLI::Option* option, bool isPositional) const {
    if (isPositional && !option->get_option_text().empty()) return option->get_option_text();
    return option->get_name(false, true);
}

std::string PlainHelpFormatter::make_option_opts(const CLI::Option* option) const {
    // A positional's text already stands as its name, so repeating it here would print it twice.
    if (option->get_positional() || option->get_option_text().empty()) return {};
    return " " + option->get_option_text();
}

}  // namespace cli
