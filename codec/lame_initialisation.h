#pragma once

namespace codec {

// libmp3lame fills a table shared by all instances on its first initialisation, unguarded: every user of the
// library calls this before its first instance, so the first one happens once, before instances on several
// threads.
void InitialiseLameOnce();

}  // namespace codec
