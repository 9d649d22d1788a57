/*
 * Makes sounds for the tests and inspects the files that result. Samples from Tone go to WriteWav,
 * which builds the whole file in memory and hands it to WriteFileBytes. ProbeSound and FfprobeTags
 * instead parse text printed by outside tools, which they run through Shell. The inspecting
 * functions report failure by an empty or default result, so a caller sees it as a mismatch.
 */
#include "sound_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace cli_test {

std::vector<float> Tone(int channelCount, int sampleRate, double seconds, int seed) {
    // Rounding keeps a frame that a product just below a whole number would lose: 0.3 s at 44100
    // Hz gives 13230 frames.
    const int64_t frameCount = int64_t(std::llround(seconds * sampleRate));
    std::vector<float> samples(size_t(frameCount) * size_t(channelCount));
    for (int64_t frame = 0; frame < frameCount; ++frame) {
        for (int channel = 0; channel < channelCount; ++channel) {
            // With seed 0 the first two channels sound at 220 and 440 Hz; seed 2 moves them to 294
            // and 514 Hz.
            const double hz = 220.0 * (1 + channel) + 37.0 * seed;
            samples[size_t(frame * channelCount + channel)] =
                float(0.5 * std::sin(2.0 * M_PI * hz * double(frame) / sampleRate));
        }
    }
    return samples;
}

namespace {

// Appends the lowest byte first: 44100 (0xAC44) in four bytes becomes 44 AC 00 00.
void PutLittle(std::string& out, uint32_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

}  // namespace

void WriteWav(const std::string& path, int channelCount, int sampleRate, const std::vector<float>& samples,
              int bitsPerSample) {
    const bool isFloat = bitsPerSample == 32;
    const uint32_t bytesPerSample = uint32_t(bitsPerSample / 8);
    const uint32_t dataBytes = uint32_t(samples.size()) * bytesPerSample;
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 36 is "WAVE" (4), the format chunk (8 +
    // 16) and the data chunk's header (8).
    PutLittle(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLittle(out, 16, 4);
    PutLittle(out, isFloat ? 3 : 1, 2);
    PutLittle(out, uint32_t(channelCount), 2);
    PutLittle(out, uint32_t(sampleRate), 4);
    PutLittle(out, uint32_t(sampleRate) * uint32_t(channelCount) * bytesPerSample, 4);
    PutLittle(out, uint32_t(channelCount) * bytesPerSample, 2);
    PutLittle(out, uint32_t(bitsPerSample), 2);
    out += "data";
    PutLittle(out, dataBytes, 4);
    out.reserve(out.size() + dataBytes);
    for (float sample : samples) {
        if (isFloat) {
            // Copies the bit pattern of the float; a cast would convert its value.
            uint32_t bits;
            std::memcpy(&bits, &sample, 4);
            PutLittle(out, bits, 4);
        } else {
            // Clamping comes first so that the result fits 16 bits. 1.0 gives 32767 and -1.0 gives
            // -32767, stored as 01 80.
            const long value = std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
            PutLittle(out, uint32_t(int16_t(value)), 2);
        }
    }
    WriteFileBytes(path, out);
}

// A non-zero exit status discards even the output already read.
std::string Shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    return pclose(pipe) == 0 ? output : std::string();
}

std::map<std::string, std::string> FfprobeTags(const std::string& path) {
    std::istringstream lines(
        Shell("ffprobe -v error -show_entries format_tags -of default=noprint_wrappers=1 '" + path + "'"));
    std::map<std::string, std::string> tags;
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first equals sign, so "TAG:title=A=B" gives the name "title" and the value
        // "A=B".
        const size_t equals = line.find('=');
        if (line.compare(0, 4, "TAG:") == 0 && equals != std::string::npos)
            tags[line.substr(4, equals - 4)] = line.substr(equals + 1);
    }
    return tags;
}

SoundInfo ProbeSound(const std::string& path) {
    SoundInfo info;
    const std::string quoted = "'" + path + "'";
    // The commands must stay in the order in which the fields are read below. If one fails, the
    // text is empty and the fields keep their defaults, such as frameCount -1.
    const std::string text = Shell("soxi -c " + quoted + " && soxi -r " + quoted + " && soxi -s " + quoted +
                                   " && soxi -b " + quoted + " 2>/dev/null");
    std::istringstream in(text);
    in >> info.channelCount >> info.sampleRate >> info.frameCount >> info.bitsPerSample;
    return info;
}

// Reads to the end without asking for a size, which also works for /proc files. A file that cannot
// be opened gives an empty string.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool FileExists(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a dangling link counts as missing.
    return stat(path.c_str(), &status) == 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order; sorting lets two listings be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cli_test
