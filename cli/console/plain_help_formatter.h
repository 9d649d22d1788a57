#pragma once
#include <CLI/CLI.hpp>
#include <map>
#include <string>

namespace cli {

// Help in plain words: each option shows its name and what its value is
// ("--bitrate K"), never the parser's types, defaults or checks; each command
// shows its own usage line.
class PlainHelpFormatter : public CLI::Formatter {
public:
    PlainHelpFormatter();
    void SetUsage(const CLI::App* app, std::string usage) { usages_[app] = std::move(usage); }

    std::string make_usage(const CLI::App* app, std::string name) const override;
    std::string make_option_name(const CLI::Option* option, bool isPositional) const override;
    std::string make_option_opts(const CLI::Option* option) const override;

private:
    std::map<const CLI::App*, std::string> usages_;
};

}  // namespace cli
