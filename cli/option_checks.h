#pragma once
#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

// The checks of the command line's values, each telling a bad value in the program's words: the parser adds the
// option's name in front, so a refusal reads "--bitrate: 400 is not a bit rate; allowed: 8 to 320 kbit/s".
// They run before the parser converts the text, so its own words ("Could not convert") never reach the user.
namespace cli {

// "<value> is not <what>; allowed: <allowed>".
std::string NotAllowedMessage(const std::string& value, const std::string& what, const std::string& allowed);

// Digits (a leading minus for a negative lowest), from `lowest` to `highest`; `unit` follows the range in the
// message (" kbit/s"). A highest of the type's largest reads "1 or more".
CLI::Validator WholeNumberCheck(const std::string& what, int64_t lowest, int64_t highest, const std::string& unit = "");
// A decimal number from `lowest` to `highest`; `allowed` says so in words.
CLI::Validator DecimalNumberCheck(const std::string& what, double lowest, double highest, const std::string& allowed);
// One of `names`, spelt as given; `unit` follows the list in the message.
CLI::Validator OneOfCheck(const std::string& what, const std::vector<std::string>& names, const std::string& unit = "");
// A size as --spool-limit takes it: a number of bytes, or with a unit (500M, 2G).
CLI::Validator SizeCheck();
// A year of four digits, 0 or empty for none; with `datesToo` also 2024-05 and 2024-05-17.
CLI::Validator YearCheck(bool datesToo);
// A number from 0 (none) to `highest`, with `totalsToo` also N/TOTAL; `what` is "track number".
CLI::Validator NumberCheck(const std::string& what, int32_t highest, bool totalsToo);

}  // namespace cli
