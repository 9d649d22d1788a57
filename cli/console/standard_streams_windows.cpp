/*
 * Sets the three standard streams to binary for the life of one StandardStreams object and writes
 * text to them. PrintText formats into a string and passes it to WriteText, which picks UTF-16
 * console output or plain bytes by the handle behind the stream.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdarg>

#include "base/platform/platform.h"
#include "base/utf8.h"
#include "cli/console/standard_streams.h"

namespace cli {

StandardStreams::StandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // A mode that already has the flag is left alone, so the destructor restores only what was
    // changed here.
    if (error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode) && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
        SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        errorConsoleMode_ = mode;
        errorConsoleModeChanged_ = true;
    }
}

StandardStreams::~StandardStreams() {
    if (errorConsoleModeChanged_) SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), errorConsoleMode_);
}

bool WriteText(std::FILE* stream, std::string_view text) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, which tells a console from a file or pipe.
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // A console shows UTF-16 as it is; bytes would go through its code page. What the stream holds goes first.
    std::fflush(stream);
    std::u16string wide;
    utf8::AppendUtf16(text.data(), text.size(), wide, utf8::Malformed::kReplace);
    const auto* units = reinterpret_cast<const wchar_t*>(wide.data());
    size_t done = 0;
    while (done < wide.size()) {
        // Large writes can fail on older consoles; a piece at a time.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
        // The console may take fewer units than offered, so the loop goes on from what was
        // written: 20000 units go as 8192, 8192 and 3616 when each piece is taken whole.
        DWORD written = 0;
        if (!WriteConsoleW(handle, units + done, piece, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

bool PrintText(std::FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    // The measuring pass uses up its argument list, so the real pass needs its own.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text;
    if (length > 0) {
        // One more char for the terminating zero vsnprintf writes, cut off again below.
        text.resize(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(size_t(length));
    }
    va_end(arguments);
    return length >= 0 && WriteText(stream, text);
}

bool Utf8Arguments(int argc, wchar_t** wideArguments, std::vector<std::string>& arguments) {
    arguments.clear();
    for (int i = 0; i < argc; ++i) {
        const wchar_t* wide = wideArguments[i];
        std::string argument;
        // On failure the arguments converted before this one stay in the list.
        if (!platform::WideToMultiByte(platform::kCodePageUtf8, reinterpret_cast<const char16_t*>(wide), wcslen(wide),
                                       argument))
            return false;
        arguments.push_back(std::move(argument));
    }
    return true;
}

}  // namespace cli
