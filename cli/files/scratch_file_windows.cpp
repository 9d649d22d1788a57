/*
 * Makes scratch files with the C runtime's tmpfile and measures room with Win32 calls.
 * MeasureScratchRoom ignores the descriptor it is given and looks at the disk of the folder
 * GetTempPathA names.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/files/scratch_file.h"

namespace cli {

int CreateScratchFile(std::string& error) {
    // tmpfile's file is removed when closed; the descriptor is a copy that outlives the stream.
    FILE* file = std::tmpfile();
    const int descriptor = file ? _dup(_fileno(file)) : -1;
    if (file) std::fclose(file);
    if (descriptor < 0) error = "cannot make a temporary file: " + std::string(std::strerror(errno));
    return descriptor;
}

std::optional<ScratchRoom> MeasureScratchRoom(int) {
    char folder[MAX_PATH + 1] = {};
    ULARGE_INTEGER available{}, total{};
    if (GetTempPathA(sizeof folder, folder) == 0 || !GetDiskFreeSpaceExA(folder, &available, &total, nullptr))
        return std::nullopt;
    ScratchRoom room;
    room.marginByteCount = std::min<uint64_t>(uint64_t(1) << 30, total.QuadPart / 20);
    // With less free than the margin the room is 0; the unsigned subtraction would otherwise wrap.
    room.byteCount = available.QuadPart > room.marginByteCount ? available.QuadPart - room.marginByteCount : 0;
    return room;
}

}  // namespace cli
