/*
 * Builds a file's identity from what Windows tells about an open handle. A path is therefore
 * opened for reading first and then takes the same way as a descriptor, so a file that cannot be
 * opened has no identity.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "cli/files/file_identity.h"
#include "cli/files/file_system.h"

namespace cli {

// The C runtime's fstat gives no file number there: the volume's serial and the file's index do.
std::optional<FileIdentity> IdentityOf(int descriptor) {
    // The handle still belongs to the descriptor and must not be closed here.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) return std::nullopt;
    FileIdentity identity;
    identity.device = information.dwVolumeSerialNumber;
    // Two 32-bit halves make one number: high 1 and low 5 give 4,294,967,301. The high half is
    // widened first, as a 32-bit value cannot be shifted by 32.
    identity.fileNumber = (uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.byteCount = int64_t((uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
    // 100-nanosecond steps.
    identity.modifiedNanoseconds = int64_t((uint64_t(information.ftLastWriteTime.dwHighDateTime) << 32) |
                                           information.ftLastWriteTime.dwLowDateTime) *
                                   100;
    return identity;
}

std::optional<FileIdentity> IdentityAt(const std::string& path) {
    const int descriptor = OpenFile(path, O_RDONLY);
    if (descriptor < 0) return std::nullopt;
    auto identity = IdentityOf(descriptor);
    close(descriptor);
    return identity;
}

}  // namespace cli
