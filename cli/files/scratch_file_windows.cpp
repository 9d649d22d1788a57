/*
 * Makes temporary files that vanish when closed and measures the room for them, both in the folder
 * that TemporaryFolder finds. The folder goes through UTF-8 so that SystemPath can build the
 * prefixed path for the wide API.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <random>

#include "cli/files/scratch_file.h"
#include "cli/files/system_path_windows.h"

namespace cli {
namespace {

// The user's temporary folder (TMP, TEMP, the profile's), whatever its name.
std::wstring TemporaryFolder() {
    wchar_t folder[MAX_PATH + 2] = {};
    // On success the length excludes the terminating zero; for a buffer too small it is the size
    // needed, which the next line turns into an empty string.
    const DWORD length = GetTempPathW(MAX_PATH + 2, folder);
    return length > 0 && length <= MAX_PATH + 1 ? std::wstring(folder, length) : std::wstring();
}

}  // namespace

int CreateScratchFile(std::string& error) {
    std::string folder;
    const std::wstring wideFolder = TemporaryFolder();
    if (wideFolder.empty() || !Utf8FromWide(wideFolder.data(), wideFolder.size(), folder)) {
        error = "cannot make a temporary file: the system names no temporary folder";
        return -1;
    }
    std::mt19937 random(std::random_device{}());
    // Starting with this code lets the loop begin. Only a name already taken earns another random
    // one; other errors end the loop and are reported.
    DWORD code = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && code == ERROR_FILE_EXISTS; ++attempt) {
        const std::wstring path = SystemPath(folder + "mp3host-" + std::to_string(random()) + ".tmp");
        // Removed by the system when the last handle closes, also when the program is ended.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            code = GetLastError();
            continue;
        }
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
        if (descriptor >= 0) return descriptor;
        // A successful _open_osfhandle makes the descriptor own the handle; after a failure it is
        // still ours, and closing it deletes the file.
        CloseHandle(file);
        code = ERROR_TOO_MANY_OPEN_FILES;
    }
    error = "cannot make a temporary file in " + folder + ": " + SystemErrorText(code);
    return -1;
}

std::optional<ScratchRoom> MeasureScratchRoom(int) {
    const std::wstring folder = TemporaryFolder();
    ULARGE_INTEGER available{}, total{};
    if (folder.empty() || !GetDiskFreeSpaceExW(folder.c_str(), &available, &total, nullptr)) return std::nullopt;
    ScratchRoom room;
    // One twentieth of the disk, at most 1 GiB: a 10 GiB disk keeps 512 MiB, so 2 GiB free gives
    // 1.5 GiB of room.
    room.marginByteCount = std::min<uint64_t>(uint64_t(1) << 30, total.QuadPart / 20);
    room.byteCount = available.QuadPart > room.marginByteCount ? available.QuadPart - room.marginByteCount : 0;
    return room;
}

}  // namespace cli
