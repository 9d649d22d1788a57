#pragma once
#include <string>

namespace cli {

// Opens `path` read-only. A FIFO's open waits for a writer; that wait ends when a signal asks the program
// to stop, also one that came before the wait began. -1 with errno set (EINTR when interrupted).
int OpenForReading(const std::string& path);

}  // namespace cli
