# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model: the win32 model
# of GCC 12 has no std::mutex). Libraries come only from the prefix that
# scripts/windows-deps.sh builds; programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MP3_WINDOWS_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MP3_WINDOWS_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MP3_WINDOWS_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${MP3_WINDOWS_HOST}-windres)
set(CMAKE_AR ${MP3_WINDOWS_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${MP3_WINDOWS_HOST}-ranlib CACHE FILEPATH "")

if(NOT MP3_WINDOWS_DEPS_DIR)
  if(DEFINED ENV{MP3_WINDOWS_DEPS_DIR})
    set(MP3_WINDOWS_DEPS_DIR "$ENV{MP3_WINDOWS_DEPS_DIR}")
  else()
    get_filename_component(MP3_WINDOWS_DEPS_DIR "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps" ABSOLUTE)
  endif()
endif()
set(MP3_WINDOWS_DEPS_DIR "${MP3_WINDOWS_DEPS_DIR}" CACHE PATH "Prefix folder of scripts/windows-deps.sh")
# try_compile projects read this file again; hand them the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MP3_WINDOWS_DEPS_DIR)

set(CMAKE_FIND_ROOT_PATH "/usr/${MP3_WINDOWS_HOST}" "${MP3_WINDOWS_DEPS_DIR}/prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must never answer with the Linux libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${MP3_WINDOWS_DEPS_DIR}/prefix/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Every library of the prefix is static: a library's own dependencies (libsndfile's FLAC, Vorbis, Opus and Ogg)
# belong on the link line too.
set(PKG_CONFIG_ARGN --static)

# Windows programs run under Wine: tests through CTest, generators at build time.
find_program(MP3_WINE NAMES wine64 wine HINTS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(MP3_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${MP3_WINE}")
endif()
