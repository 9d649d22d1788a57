#pragma once
#include <memory>
#include <optional>
#include <string>

namespace cli {

// The desktop asked to open `path`, a file, in the user's browser (xdg-open, started without a shell, its output
// discarded; on Windows the shell). The path is seen by every user of the machine (process lists show command
// lines): it must hold no secret.
class BrowserOpening {
public:
    // Started, or none with the reason in `error`.
    static std::unique_ptr<BrowserOpening> Start(const std::string& path, std::string& error);
    virtual ~BrowserOpening() = default;
    // Once the opener has ended without opening a browser, the reason, given once; none while it runs, after it
    // opened one, and ever after.
    virtual std::optional<std::string> Failure() = 0;
};

}  // namespace cli
