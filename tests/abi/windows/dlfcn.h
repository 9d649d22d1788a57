/* The loader calls of the C ABI test on Windows: the DLL is loaded and searched as a
 * host application does it, with LoadLibrary and GetProcAddress. The few system
 * functions are declared here, so that <windows.h> and its names stay out of the test. */
#ifndef MP3_ABI_TEST_WINDOWS_DLFCN_H
#define MP3_ABI_TEST_WINDOWS_DLFCN_H
#include <stdio.h>

#define RTLD_NOW 0
#define RTLD_LOCAL 0

__declspec(dllimport) void* __stdcall LoadLibraryExA(const char* path, void* reserved, unsigned long flags);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) int __stdcall FreeLibrary(void* module);
__declspec(dllimport) unsigned long __stdcall GetLastError(void);

static inline void* dlopen(const char* path, int mode) {
    (void)mode;
    return LoadLibraryExA(path, NULL, 0x8 /* LOAD_WITH_ALTERED_SEARCH_PATH */);
}

static inline void* dlsym(void* library, const char* name) { return GetProcAddress(library, name); }

static inline int dlclose(void* library) { return FreeLibrary(library) ? 0 : -1; }

static inline const char* dlerror(void) {
    static char text[32];
    snprintf(text, sizeof text, "error %lu", GetLastError());
    return text;
}

#endif
