#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Standard input, output and error for the program's run, from its start: they carry bytes as they are (on
// Windows the C runtime's text mode would end a read at a 0x1A byte and turn each LF written into CR LF), and a
// Windows console takes the progress bar's escape sequences. The console's own mode is given back at the end.
class StandardStreams {
public:
    StandardStreams();
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

#ifdef _WIN32  // only a Windows console has a mode to give back
private:
    unsigned long errorConsoleMode_ = 0;  // as the console had it
    bool errorConsoleModeChanged_ = false;
#endif
};

// UTF-8 text to standard output or error: a Windows console is written in UTF-16 (bytes of invalid UTF-8 show
// as U+FFFD there), files and pipes get the bytes. False when not all of it was written.
bool WriteText(std::FILE* stream, std::string_view text);
// printf's formatting (C99's, also on Windows), then WriteText.
#ifdef __MINGW32__
bool PrintText(std::FILE* stream, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
#else
bool PrintText(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif

#ifdef _WIN32
// The program's arguments from the system's UTF-16 as UTF-8; false when one is not valid UTF-16.
bool Utf8Arguments(int argc, wchar_t** wideArguments, std::vector<std::string>& arguments);
#endif

}  // namespace cli
