#pragma once
#include <functional>
#include <thread>

// Starts one thread running `body`; throws (std::system_error) when the system has none to give. Tests hand
// in one that refuses, to see the work done without the thread.
using ThreadStarter = std::function<std::jthread(std::function<void()> body)>;
std::jthread StartThread(std::function<void()> body);
