#pragma once
#include <cstdint>
#include <string>

namespace cli {

// "44.1 kHz", "48 kHz", "11.025 kHz": a rate as people write it.
std::string Kilohertz(int64_t hertz);
// The program's "44100 Hz" in a text for the page, as kHz.
std::string InKilohertz(const std::string& text);
// "3:07", "1:02:03".
std::string Duration(double seconds);
// "mono", "stereo", "6 channels".
std::string ChannelWords(int32_t channelCount);

}  // namespace cli
