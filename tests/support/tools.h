#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// What `mpg123 -e f32` writes: 32-bit float samples, trimmed by the file's LAME tag.
inline std::vector<float> Mpg123GaplessDecode(const std::string& path) {
    const std::string bytes = CommandOutput("mpg123 -q -e f32 -s '" + path + "' 2>/dev/null");
    std::vector<float> samples(bytes.size() / sizeof(float));
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace testtools
