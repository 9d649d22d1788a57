// Preloaded into mp3host by the tests: reads of one file fail with EIO from a given offset on, as a failing
// drive or network file system makes them fail. MP3HOST_FAULT_PATH names the file, MP3HOST_FAULT_OFFSET the offset.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int IsFaultyAt(int descriptor, size_t byteCount) {
    const char* path = getenv("MP3HOST_FAULT_PATH");
    const char* offsetText = getenv("MP3HOST_FAULT_OFFSET");
    if (!path || !offsetText) return 0;
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return 0;
    target[length] = 0;
    if (strcmp(target, path) != 0) return 0;
    const off_t position = lseek(descriptor, 0, SEEK_CUR);
    return position >= 0 && (long long)position + (long long)byteCount > atoll(offsetText);
}

__attribute__((visibility("default"))) ssize_t read(int descriptor, void* buffer, size_t byteCount) {
    static ssize_t (*realRead)(int, void*, size_t);
    if (!realRead) realRead = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    if (IsFaultyAt(descriptor, byteCount)) {
        errno = EIO;
        return -1;
    }
    return realRead(descriptor, buffer, byteCount);
}
