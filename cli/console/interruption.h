#pragma once

namespace cli {

// Ctrl-C and SIGTERM only raise a flag: the conversions notice it between
// blocks and unwind, so their temporary files are removed and no target is touched.
void InstallInterruptionHandlers();
bool Interrupted();
// The signal that interrupted the run, 0 when none did.
int InterruptingSignal();

}  // namespace cli
