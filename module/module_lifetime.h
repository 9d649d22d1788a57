#pragma once

// The InitDll/ExitDll counter: nested pairs, only the outermost runs the hooks.
bool InitModule();
bool ExitModule();
