#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

// The programs the tests compare with (lame, mpg123, ffprobe, id3v2), run through the shell. A test
// file that uses these starts processes, so tests/CMakeLists.txt leaves it out of the Windows set.
namespace testtools {

// Whether the shell finds the program.
inline bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// What the command writes on its standard output; empty when it does not start.
inline std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    pclose(pipe);
    return output;
}

}  // namespace testtools
