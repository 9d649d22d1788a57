/*
 * Runs a body on a std::jthread, which joins when destroyed.
 */
#include "mp3/thread_starter.h"

std::jthread StartThread(std::function<void()> body) { return std::jthread(std::move(body)); }
