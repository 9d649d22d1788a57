#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cli_test {

// A tone of `seconds` per channel (each channel its own pitch, `seed` shifts them),
// interleaved floats at 0.5 of full scale.
std::vector<float> Tone(int channelCount, int sampleRate, double seconds, int seed = 0);

// Writes a WAV file of 16-bit integer (bitsPerSample 16) or 32-bit float samples (32).
void WriteWav(const std::string& path, int channelCount, int sampleRate, const std::vector<float>& samples,
              int bitsPerSample = 16);

// What a sound file holds, as sox's soxi reports it.
struct SoundInfo {
    int channelCount = 0;
    int sampleRate = 0;
    int64_t frameCount = -1;
    int bitsPerSample = 0;
};
SoundInfo ProbeSound(const std::string& path);

// A path as one word of a shell command (the scratch paths hold no quote).
inline std::string Quote(const std::string& path) { return "'" + path + "'"; }
// The output of a shell command (standard output only); empty when it failed.
std::string Shell(const std::string& command);
// The format tags ffprobe reads, by name.
std::map<std::string, std::string> FfprobeTags(const std::string& path);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Names in `folder` other than . and .., sorted.
std::vector<std::string> FolderNames(const std::string& folder);

}  // namespace cli_test
