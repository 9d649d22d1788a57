// The program's POSIX descriptor calls on the Windows C runtime (put in front of every
// source of mp3host by CMakeLists.txt, with 64-bit offsets through _FILE_OFFSET_BITS).
#pragma once
#include <fcntl.h>
#include <io.h>

// Every file the program opens is binary; no child inherits it.
#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#endif

// Flushing a file to the disk.
inline int fsync(int descriptor) { return _commit(descriptor); }
