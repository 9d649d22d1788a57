/*
 * Words numbers for the page: sample rates in kHz, durations as clock times, channel counts as
 * names. Kilohertz formats one rate, and InKilohertz runs it over every "<digits> Hz" inside a
 * longer text.
 */
#include "cli/gui/page_texts.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cli {

std::string Kilohertz(int64_t hertz) {
    char text[32];
    // Three decimals keep single hertz: 11025 gives "11.025", while 44100 gives "44.100" and is
    // then trimmed to "44.1".
    std::snprintf(text, sizeof text, "%.3f", double(hertz) / 1000.0);
    std::string number = text;
    while (number.back() == '0') number.pop_back();
    // The zeros stop at the point, so 48000 goes from "48.000" to "48." and loses the point here.
    if (number.back() == '.') number.pop_back();
    return number + " kHz";
}

std::string InKilohertz(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t hz = text.find(" Hz", at);
        if (hz == std::string::npos) break;
        // Walks back over the digits before " Hz", but not past `at`, so text already copied is
        // not taken twice.
        size_t digits = hz;
        while (digits > at && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
        out.append(text, at, digits - at);
        // No digits stand before this " Hz", so it is kept as it is.
        if (digits == hz) {
            out += " Hz";
        } else {
            out += Kilohertz(std::atoll(text.substr(digits, hz - digits).c_str()));
        }
        at = hz + 3;
    }
    return out + text.substr(at);
}

std::string Duration(double seconds) {
    // Rounded before it is split, so 59.6 seconds reads "1:00" and not "0:60".
    const int64_t whole = int64_t(std::lround(seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)(whole / 3600), (long long)(whole / 60 % 60),
                      (long long)(whole % 60));
    else std::snprintf(text, sizeof text, "%lld:%02lld", (long long)(whole / 60), (long long)(whole % 60));
    return text;
}

std::string ChannelWords(int32_t channelCount) {
    return channelCount == 1 ? "mono" : channelCount == 2 ? "stereo" : std::to_string(channelCount) + " channels";
}

}  // namespace cli
