/*
 * Fills a troff template: MakeManPage copies the prose line by line and, where a line opens with
 * @, writes text made from the option tables instead. What comes from the tables goes through
 * Troff, while the prose is copied as it is and so has to be troff already. Two sets remember
 * which commands the prose has dealt with; after the last line they are compared with the
 * program's commands, so a forgotten command stops the page from being made.
 */
#include "cli/docs/man_page.h"

#include <cctype>
#include <set>
#include <sstream>

namespace cli {
namespace {

// Text as troff prints it: hyphens as hyphens (no breaks there), backslashes as backslashes.
std::string Troff(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\') escaped += "\\e";
        else if (c == '-') escaped += "\\-";
        else escaped += c;
    }
    // troff reads a line that opens with a dot or an apostrophe as a request; the zero-width \& in
    // front makes ".mp3 files" print as text.
    if (!escaped.empty() && (escaped[0] == '.' || escaped[0] == '\'')) escaped.insert(0, "\\&");
    return escaped;
}

// A table's description as a sentence: capital first letter, full stop at the end.
std::string Sentence(std::string text) {
    if (text.empty()) return text;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (text.back() != '.') text += '.';
    return text;
}

// .TP takes the next line as the tag and what follows as the indented text, so all names and the
// value stay on one line, as in \fB\-y\fR, \fB\-\-overwrite\fR.
void AddOptions(std::ostringstream& page, const std::vector<DocumentedOption>& options) {
    for (const DocumentedOption& option : options) {
        page << ".TP\n";
        std::string names;
        for (const std::string& name : option.names)
            names += (names.empty() ? "" : ", ") + ("\\fB" + Troff(name) + "\\fR");
        if (option.TakesValue()) names += " \\fI" + Troff(option.valueText) + "\\fR";
        page << names << "\n" << Troff(Sentence(option.description)) << "\n";
    }
}

void AddSynopsis(std::ostringstream& page, const DocumentedProgram& program) {
    bool first = true;
    for (const DocumentedCommand& command : program.commands) {
        if (!first) page << ".br\n";
        first = false;
        page << ".B mp3host\n[\\fIoptions\\fR]\n.B " << Troff(command.name) << "\n";
        std::string rest;
        if (!command.options.empty()) rest = "[\\fIoptions\\fR]";
        if (!command.arguments.empty())
            rest += (rest.empty() ? "" : " ") + ("\\fI" + Troff(command.arguments) + "\\fR");
        if (!rest.empty()) page << rest << "\n";
    }
}

const DocumentedCommand* FindCommand(const DocumentedProgram& program, const std::string& name) {
    for (const DocumentedCommand& command : program.commands)
        if (command.name == name) return &command;
    return nullptr;
}

}  // namespace

std::optional<std::string> MakeManPage(const DocumentedProgram& program, const std::string& prose,
                                       const std::string& version, std::string& error) {
    std::ostringstream page;
    std::set<std::string> described, optionsPlaced;
    std::istringstream lines(prose);
    int lineNumber = 0;
    for (std::string line; std::getline(lines, line);) {
        ++lineNumber;
        // Replaced before the line is looked at as a marker, or a line that opens with @VERSION@
        // would be refused as an unknown one.
        for (size_t at; (at = line.find("@VERSION@")) != std::string::npos;) line.replace(at, 9, version);
        if (line.empty() || line[0] != '@') {
            page << line << "\n";
            continue;
        }
        const size_t space = line.find(' ');
        const std::string marker = line.substr(0, space);
        // In "@COMMAND import@" the space is at 8 and the size is 16, so the name is the 6
        // characters from 9 on, "import". Without a space or a closing @ it is empty, as it is for
        // the two markers that take no name.
        const std::string name =
            space == std::string::npos || line.back() != '@' ? "" : line.substr(space + 1, line.size() - space - 2);
        const DocumentedCommand* command = FindCommand(program, name);
        if (line == "@SYNOPSIS@") {
            AddSynopsis(page, program);
        } else if (line == "@OPTIONS@") {
            AddOptions(page, program.globalOptions);
        } else if (marker == "@COMMAND" && command) {
            page << ".TP\n.B " << Troff(command->name) << "\n";
            described.insert(name);
        } else if (marker == "@OPTIONS" && command) {
            AddOptions(page, command->options);
            optionsPlaced.insert(name);
        } else {
            error = "line " + std::to_string(lineNumber) + ": \"" + line + "\" is no marker of a command mp3host has";
            return std::nullopt;
        }
    }
    // The check in the other direction: the loop above refuses markers for unknown commands, this
    // one refuses commands without markers. A command that has no options may go without its
    // @OPTIONS line.
    for (const DocumentedCommand& command : program.commands) {
        if (!described.count(command.name)) {
            error = "no paragraph for the command " + command.name + " (@COMMAND " + command.name + "@)";
            return std::nullopt;
        }
        if (!command.options.empty() && !optionsPlaced.count(command.name)) {
            error = "no place for the options of " + command.name + " (@OPTIONS " + command.name + "@)";
            return std::nullopt;
        }
    }
    return page.str();
}

}  // namespace cli
