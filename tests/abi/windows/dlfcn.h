/* The loader calls of the C ABI test on Windows: the DLL is loaded and searched as a
 * host application does it, with LoadLibrary and GetProcAddress. */
#ifndef MP3_ABI_TEST_WINDOWS_DLFCN_H
#define MP3_ABI_TEST_WINDOWS_DLFCN_H
#include <stdio.h>
#include <windows.h>

#define RTLD_NOW 0
#define RTLD_LOCAL 0

static inline void* dlopen(const char* path, int mode) {
    (void)mode;
    return (void*)LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
}

static inline void* dlsym(void* library, const char* name) {
    return (void*)GetProcAddress((HMODULE)library, name);
}

static inline int dlclose(void* library) { return FreeLibrary((HMODULE)library) ? 0 : -1; }

static inline const char* dlerror(void) {
    static char text[32];
    snprintf(text, sizeof text, "error %lu", (unsigned long)GetLastError());
    return text;
}

#endif
