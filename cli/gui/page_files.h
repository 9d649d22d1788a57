#pragma once
#include <string_view>

namespace cli {

// The page's own files, built into the program, so the page needs nothing beside it.
struct PageFile {
    std::string_view name;  // as the page asks for it: "index.html", "page.js", "page.css", "favicon.ico"
    std::string_view contentType;
    std::string_view bytes;
};

// The file of that name, or null.
const PageFile* FindPageFile(std::string_view name);

}  // namespace cli
