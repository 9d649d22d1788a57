/*
 * Puts four page files into the program with the assembler's .incbin and finds them by name. Each
 * MP3HOST_PAGE_FILE line emits one file's bytes between a start and an end label and declares both
 * labels to C++. FindPageFile measures the pairs of labels into a table on its first call, then
 * gives out pointers into that table.
 */
#include "cli/gui/page_files.h"

#include <array>

// The bytes come from cli/gui/page/ at build time (MP3HOST_PAGE_DIR is set by CMake). Windows' object files know
// no hidden symbols nor a stack of sections, and their read-only data is .rdata.
#ifdef _WIN32
#define MP3HOST_PAGE_SECTION ".section .rdata,\"dr\"\n"
// With no section stack to pop, .text is named outright; without it, code emitted next could land
// in the read-only section.
#define MP3HOST_PAGE_SECTION_END ".text\n"
#define MP3HOST_PAGE_HIDDEN(symbol) ""
#define MP3HOST_PAGE_SYMBOLS(symbol) extern "C" const char symbol##_start[], symbol##_end[];
#else
#define MP3HOST_PAGE_SECTION ".pushsection .rodata\n"
#define MP3HOST_PAGE_SECTION_END ".popsection\n"
#define MP3HOST_PAGE_HIDDEN(symbol) ".hidden " symbol "\n"
#define MP3HOST_PAGE_SYMBOLS(symbol) \
    extern "C" __attribute__((visibility("hidden"))) const char symbol##_start[], symbol##_end[];
#endif
// The end label follows the last byte directly, so end minus start is the exact size and no zero
// byte closes the text. The extern "C" declarations keep the C++ names equal to the labels.
#define MP3HOST_PAGE_FILE(symbol, file)                                                                             \
    asm(MP3HOST_PAGE_SECTION ".globl " #symbol "_start\n" MP3HOST_PAGE_HIDDEN(#symbol "_start") #symbol             \
        "_start:\n"                                                                                                 \
        ".incbin \"" MP3HOST_PAGE_DIR "/" file                                                                      \
        "\"\n"                                                                                                      \
        ".globl " #symbol "_end\n" MP3HOST_PAGE_HIDDEN(#symbol "_end") #symbol "_end:\n" MP3HOST_PAGE_SECTION_END); \
    MP3HOST_PAGE_SYMBOLS(symbol)

MP3HOST_PAGE_FILE(mp3host_page_index, "index.html")
MP3HOST_PAGE_FILE(mp3host_page_script, "page.js")
MP3HOST_PAGE_FILE(mp3host_page_style, "page.css")
MP3HOST_PAGE_FILE(mp3host_page_icon, "favicon.ico")

namespace cli {
namespace {

std::string_view Bytes(const char* start, const char* end) { return {start, size_t(end - start)}; }

}  // namespace

const PageFile* FindPageFile(std::string_view name) {
    // Static and built once, so the returned pointers stay valid after the call.
    static const std::array<PageFile, 4> kFiles = {{
        {"index.html", "text/html; charset=utf-8", Bytes(mp3host_page_index_start, mp3host_page_index_end)},
        {"page.js", "text/javascript; charset=utf-8", Bytes(mp3host_page_script_start, mp3host_page_script_end)},
        {"page.css", "text/css; charset=utf-8", Bytes(mp3host_page_style_start, mp3host_page_style_end)},
        {"favicon.ico", "image/x-icon", Bytes(mp3host_page_icon_start, mp3host_page_icon_end)},
    }};
    // The match is exact: "/page.js" or "Page.js" gives null.
    for (const PageFile& file : kFiles)
        if (file.name == name) return &file;
    return nullptr;
}

}  // namespace cli
