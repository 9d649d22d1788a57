/*
 * Reads the manual's prose, describes the parser's options and commands, and writes the manual
 * page and two shell completions from that one description. The page is made before any file is
 * opened for writing, so an error in the prose leaves the folder untouched. Writing stops at the
 * first file that fails, and those written before it stay.
 */
#include "cli/docs/docs_writer.h"

#include <fstream>
#include <sstream>

#include "cli/docs/documented_program.h"
#include "cli/docs/man_page.h"
#include "cli/docs/shell_completion.h"

namespace cli {
namespace {

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so the test below also sees a write that fails only then, as on
    // a full disk.
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

bool WriteDocs(const CLI::App& app, const std::string& prosePath, const std::string& folder, std::string& error) {
    std::ifstream proseFile(prosePath, std::ios::binary);
    std::ostringstream prose;
    prose << proseFile.rdbuf();
    if (!proseFile) {
        error = "cannot read " + prosePath;
        return false;
    }
    const DocumentedProgram program = DocumentProgram(app);
    const auto page = MakeManPage(program, prose.str(), MP3HOST_VERSION, error);
    if (!page) {
        error = prosePath + ": " + error;
        return false;
    }
    return WriteText(folder + "/mp3host.1", *page, error) &&
           WriteText(folder + "/mp3host.bash", MakeBashCompletion(program), error) &&
           WriteText(folder + "/_mp3host", MakeZshCompletion(program), error);
}

}  // namespace cli
