#include "plugin/embedded_resources.h"

// The bytes come from resources/ at build time (MP3_RESOURCE_DIR is set by
// cmake/EmbedResources.cmake); "a" keeps them inside the loaded image as well.
// Windows builds carry the same files as RCDATA resources instead.
#if defined(__ELF__) && defined(MP3_RESOURCE_DIR)
#define MP3_EMBED_RESOURCE(name)               \
    asm(".pushsection .mp3res." name           \
        ",\"a\",@progbits\n"                   \
        ".incbin \"" MP3_RESOURCE_DIR "/" name \
        "\"\n"                                 \
        ".popsection\n");

MP3_EMBED_RESOURCE("skin.xml")
MP3_EMBED_RESOURCE("id3v1.xml")

// Nothing in the module refers to the sections; the link names this symbol so
// that the object is taken from the archive.
extern "C" __attribute__((used)) const char mp3_embedded_resources = 1;
#endif
