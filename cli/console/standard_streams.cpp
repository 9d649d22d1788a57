#include "cli/console/standard_streams.h"

#include <cstdarg>

namespace cli {

// Bytes pass as they are on POSIX systems, and terminals take escape sequences.
StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

bool WriteText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

bool PrintText(std::FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vfprintf(stream, format, arguments);
    va_end(arguments);
    return written >= 0;
}

}  // namespace cli
