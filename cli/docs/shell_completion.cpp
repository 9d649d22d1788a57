/*
 * Writes the bash and zsh completions by setting fixed shell code around words from the documented
 * program. Both scripts work out which command is on the line and offer its options beside the
 * global ones, and both sort an option's value the same way: listed words, a path, or something
 * that cannot be completed. Bash gets this as case arms on the word before the cursor, zsh as
 * specs for _arguments.
 */
#include "cli/docs/shell_completion.h"

#include <sstream>

namespace cli {
namespace {

std::string Joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string joined;
    for (const std::string& word : words) joined += (joined.empty() ? "" : separator) + word;
    return joined;
}

std::vector<std::string> Names(const std::vector<DocumentedOption>& options) {
    std::vector<std::string> names;
    for (const DocumentedOption& option : options) names.insert(names.end(), option.names.begin(), option.names.end());
    return names;
}

// The case arms of bash's `case $prev` for the options that take a value.
void AddBashValues(std::ostringstream& script, const std::vector<DocumentedOption>& options,
                   const std::string& indent) {
    // Options with listed words need an arm each, since the words differ; names that take a path,
    // and names whose value cannot be completed, are gathered to share one arm apiece.
    std::vector<std::string> paths, free;
    for (const DocumentedOption& option : options) {
        if (!option.TakesValue()) continue;
        const std::vector<std::string> choices = option.Choices();
        if (!choices.empty()) {
            script << indent << Joined(option.names, "|") << ") COMPREPLY=($(compgen -W \"" << Joined(choices, " ")
                   << "\" -- \"$cur\")); return ;;\n";
        } else {
            auto& list = option.TakesPath() ? paths : free;
            list.insert(list.end(), option.names.begin(), option.names.end());
        }
    }
    if (!paths.empty()) script << indent << Joined(paths, "|") << ") _filedir; return ;;\n";
    // Returns without offering anything, so the script does not go on to suggest files or option
    // names where a value is due.
    if (!free.empty()) script << indent << Joined(free, "|") << ") return ;;\n";
}

// zsh's _arguments wants its brackets, colons and (in single quotes) quotes escaped.
std::string ZshDescription(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') escaped += '\\';
        // A quote cannot be escaped inside single quotes, so the string is closed, an escaped
        // quote added and the string opened again.
        if (c == '\'') escaped += "'\\''";
        else escaped += c;
    }
    return escaped;
}

void AddZshSpecs(std::ostringstream& script, const std::vector<DocumentedOption>& options, const std::string& indent) {
    for (const DocumentedOption& option : options) {
        for (const std::string& name : option.names) {
            script << indent << "'" << name << "[" << ZshDescription(option.description) << "]";
            // A value adds a message and an action, as in :s16|s24|float:(s16 s24 float). A lone
            // space as the action tells _arguments that a value is due but cannot be completed.
            if (option.TakesValue()) {
                const std::vector<std::string> choices = option.Choices();
                const std::string message = ZshDescription(option.valueText);
                if (!choices.empty()) script << ":" << message << ":(" << Joined(choices, " ") << ")";
                else if (option.TakesPath()) script << ":" << message << ":_files";
                else script << ":" << message << ": ";
            }
            script << "'\n";
        }
    }
}

}  // namespace

std::string MakeBashCompletion(const DocumentedProgram& program) {
    std::vector<std::string> commandNames, globalWithValue;
    for (const DocumentedCommand& command : program.commands) commandNames.push_back(command.name);
    for (const DocumentedOption& option : program.globalOptions)
        if (option.TakesValue())
            globalWithValue.insert(globalWithValue.end(), option.names.begin(), option.names.end());

    std::ostringstream script;
    script << "# bash completion for mp3host, made from the program's option tables when it is built\n"
              "_mp3host() {\n"
              "    local cur prev words cword\n"
              "    _init_completion || return\n\n"
              "    local commands=\""
           << Joined(commandNames, " ")
           << "\"\n"
              "    local global=\""
           << Joined(Names(program.globalOptions), " ")
           << "\"\n\n"
              "    case $prev in\n";
    // These arms stand ahead of the search for the command, because a global option's value is
    // completed the same way before and after it.
    AddBashValues(script, program.globalOptions, "        ");
    script << "    esac\n\n"
              "    local command=\"\" i\n"
              "    for ((i = 1; i < cword; i++)); do\n"
              "        case ${words[i]} in\n"
              "            "
           << Joined(commandNames, "|") << ") command=${words[i]}; break ;;\n";
    // Steps over a global option's value, so that a value spelled like a command is not taken for
    // the command. With no such option the arm is left out, since a case arm needs a pattern.
    if (!globalWithValue.empty()) script << "            " << Joined(globalWithValue, "|") << ") ((i++)) ;;\n";
    script << "        esac\n"
              "    done\n\n"
              "    local options=\"\" files=\"\"\n"
              "    case $command in\n";
    for (const DocumentedCommand& command : program.commands) {
        script << "        " << command.name << ")\n";
        std::ostringstream values;
        AddBashValues(values, command.options, "                ");
        if (!values.str().empty()) script << "            case $prev in\n" << values.str() << "            esac\n";
        script << "            options=\"" << Joined(Names(command.options), " ") << "\"";
        if (!command.arguments.empty()) script << "; files=yes";
        script << " ;;\n";
    }
    // Before a command is given, a word without a leading dash is completed with the command
    // names. One with a dash goes on to the option list below, where $options is still empty and
    // the global ones remain.
    script << "        *)\n"
              "            [[ $cur == -* ]] || { COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\")); return; } ;;\n"
              "    esac\n\n"
              "    if [[ $cur == -* ]]; then\n"
              "        COMPREPLY=($(compgen -W \"$options $global\" -- \"$cur\"))\n"
              "    elif [[ -n $files ]]; then\n"
              "        _filedir\n"
              "    fi\n"
              "} && complete -F _mp3host mp3host\n";
    return script.str();
}

std::string MakeZshCompletion(const DocumentedProgram& program) {
    std::ostringstream script;
    // compinit looks for #compdef on the first line of the file, so nothing may be written ahead
    // of it.
    script << "#compdef mp3host\n"
              "# zsh completion for mp3host, made from the program's option tables when it is built\n\n"
              "local -a global commands\n"
              "global=(\n";
    AddZshSpecs(script, program.globalOptions, "  ");
    script << ")\n"
              "commands=(\n";
    for (const DocumentedCommand& command : program.commands)
        script << "  '" << command.name << ":" << ZshDescription(command.description) << "'\n";
    // The double colon in '*::argument' narrows $words to the remaining arguments, so $words[1] in
    // the case below is the command and not mp3host.
    script << ")\n\n"
              "local curcontext=$curcontext state line\n"
              "_arguments -C $global '1:command:->command' '*::argument:->argument' && return\n\n"
              "case $state in\n"
              "  command) _describe -t commands 'mp3host command' commands ;;\n"
              "  argument)\n"
              "    case $words[1] in\n";
    for (const DocumentedCommand& command : program.commands) {
        script << "      " << command.name << ")\n"
               << "        _arguments $global \\\n";
        // The specs are arguments of one _arguments call spread over lines, so each line needs a
        // backslash at its end. The last line has none: it holds the file spec, or nothing for a
        // command without files, and closes the arm.
        std::ostringstream specs;
        AddZshSpecs(specs, command.options, "          ");
        std::istringstream lines(specs.str());
        for (std::string spec; std::getline(lines, spec);) script << spec << " \\\n";
        script << "          " << (command.arguments.empty() ? "" : "'*:file:_files'") << " ;;\n";
    }
    script << "    esac ;;\n"
              "esac\n";
    return script.str();
}

}  // namespace cli
