#include "cli/files/reserved_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

void ReserveFileSpace(int descriptor, int64_t byteCount) {
#ifdef __linux__
    if (byteCount > 0) (void)fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, off_t(byteCount));
#else
    (void)descriptor;
    (void)byteCount;
#endif
}

void ReleaseUnusedSpace(int descriptor) {
#ifdef __linux__
    // Cutting a file to its own length frees the blocks reserved past it.
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) (void)ftruncate(descriptor, status.st_size);
#else
    (void)descriptor;
#endif
}

}  // namespace cli
