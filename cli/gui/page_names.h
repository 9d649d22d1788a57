#pragma once
#include <string>

namespace cli {

// The extension of a name from the page, lower case, when it is a plain one (".wav"); else empty.
std::string PlainExtension(const std::string& name);

// Names the browser may save a product under: the page's name without folders and its extension, with
// the product's extension, as UTF-8 (controls, separators and broken sequences replaced) ...
std::string DownloadName(const std::string& clientName, const std::string& extension);
// ... and as printable ASCII, for clients that know no other. Either is "sound" where no name is left.
std::string PlainDownloadName(const std::string& clientName, const std::string& extension);

// attachment; filename="ASCII"; filename*=UTF-8''percent-encoded: browsers save the UTF-8 name, older
// clients the plain one.
std::string ContentDisposition(const std::string& name, const std::string& plainName);

// A message about a file in the work folder, in the names the user knows.
std::string InUserNames(std::string message, const std::string& path, const std::string& clientName);

}  // namespace cli
