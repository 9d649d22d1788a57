/*
 * Builds the validators for the command line's values. CLI11 hands a validator the option's text;
 * an empty result accepts it, and any other result is the refusal, worded by NotAllowedMessage.
 * Whole numbers, years and track numbers rest on WholeNumber, which takes nothing but digits after
 * an optional minus, and mostly on WholeNumberUpTo, which bars the minus and sets an upper bound.
 * Lambdas with captures copy them, because they run after the function that built them has
 * returned.
 */
#include "cli/option_checks.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace cli {
namespace {

// A total is a count of tracks or discs: at most four digits, as the tag command writes it.
constexpr int32_t kHighestTotal = 9999;

// Skips one leading minus and wants 1 to 18 digits after it, so "-12" gives -12, while "", "-",
// "+5" and "1 2" give nothing.
std::optional<int64_t> WholeNumber(const std::string& text) {
    const size_t digitsFrom = !text.empty() && text[0] == '-' ? 1 : 0;
    // More than 18 digits would not fit; no option takes such numbers.
    if (text.size() == digitsFrom || text.size() - digitsFrom > 18 ||
        text.find_first_not_of("0123456789", digitsFrom) != std::string::npos)
        return std::nullopt;
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Refuses any minus sign, even "-0". Zero is a valid result, so callers that need at least 1 check
// that themselves.
std::optional<int64_t> WholeNumberUpTo(const std::string& text, int64_t highest) {
    const std::optional<int64_t> number = text.empty() || text[0] == '-' ? std::nullopt : WholeNumber(text);
    if (!number || *number > highest) return std::nullopt;
    return number;
}

// The length is checked apart from the value, because "24" or "02024" would pass as numbers.
bool IsYear(const std::string& text) { return text.size() == 4 && WholeNumberUpTo(text, 9999); }

// 2024-05 or 2024-05-17, with a month and a day that exist in some year.
bool IsDate(const std::string& text) {
    // The length comes first: it makes text[4] and the later substr positions valid. Seven
    // characters are a year and month, ten a full date.
    if ((text.size() != 7 && text.size() != 10) || text[4] != '-' || !IsYear(text.substr(0, 4))) return false;
    const std::optional<int64_t> month = WholeNumberUpTo(text.substr(5, 2), 12);
    if (text.substr(5, 2).size() != 2 || !month || *month < 1) return false;
    if (text.size() == 7) return true;
    // February has 29 days whatever the year, so 2023-02-29 passes, while 2024-04-31 fails because
    // 31 is more than April's 30.
    constexpr int kLongestMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::optional<int64_t> day = WholeNumberUpTo(text.substr(8, 2), 31);
    // The month was found to be 1 to 12 above, which keeps this index within the table.
    return text[7] == '-' && day && *day >= 1 && *day <= kLongestMonthDays[*month - 1];
}

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

}  // namespace

std::string NotAllowedMessage(const std::string& value, const std::string& what, const std::string& allowed) {
    return (value.empty() ? std::string("an empty value") : value) + " is not " + what + "; allowed: " + allowed;
}

CLI::Validator WholeNumberCheck(const std::string& what, int64_t lowest, int64_t highest, const std::string& unit) {
    // Changes only the wording: a limit that is just the type's largest value would tell the user
    // nothing. The check below still compares with `highest`.
    const bool unbounded = highest == INT32_MAX || highest == INT64_MAX;
    const std::string allowed =
        std::to_string(lowest) + (unbounded ? " or more" : " to " + std::to_string(highest)) + unit;
    return CLI::Validator(
        [=](std::string& text) {
            // Parsed as 64 bits whatever the option's type, so a value too large for 32 bits is
            // compared with the range and not cut short.
            const std::optional<int64_t> number = WholeNumber(text);
            const bool valid = number && *number >= lowest && *number <= highest;
            return valid ? std::string() : NotAllowedMessage(text, what, allowed);
        },
        "");
}

CLI::Validator DecimalNumberCheck(const std::string& what, double lowest, double highest, const std::string& allowed) {
    return CLI::Validator(
        [=](std::string& text) {
            char* end = nullptr;
            // strtod sets errno when a number is out of range but does not clear it, so an old
            // error would refuse a good value.
            errno = 0;
            const double number = std::strtod(text.c_str(), &end);
            // Digits and a point only: no hexadecimal, no "inf", no spaces.
            const bool plain = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
            // The end pointer catches what the character test lets through: in "1.2.3" strtod
            // stops at the second point, and for "." it converts nothing.
            const bool valid = plain && end && *end == '\0' && errno == 0 && std::isfinite(number) &&
                               number >= lowest && number <= highest;
            return valid ? std::string() : NotAllowedMessage(text, what, allowed);
        },
        "");
}

// The comparison is exact, so a name in other letter case is refused, and the message then lists
// the names in the order given.
CLI::Validator OneOfCheck(const std::string& what, const std::vector<std::string>& names, const std::string& unit) {
    return CLI::Validator(
        [=](std::string& text) {
            for (const std::string& name : names)
                if (text == name) return std::string();
            return NotAllowedMessage(text, what, Joined(names) + unit);
        },
        "");
}

CLI::Validator SizeCheck() {
    return CLI::Validator(
        [](std::string& text) {
            // Splits the text at its first non-digit: "500MiB" becomes 500 and "mib". A sign,
            // point or space lands in the unit, so "1.5G" is refused for the unit ".5g".
            const size_t unitAt = text.find_first_not_of("0123456789");
            std::string unit = unitAt == std::string::npos ? "" : text.substr(unitAt);
            for (char& c : unit) c = char(std::tolower(static_cast<unsigned char>(c)));
            // Accepts no unit, "b", or one of k, m, g, t alone or followed by "b", "i" or "ib", in
            // either letter case.
            const bool knownUnit =
                unit.empty() || unit == "b" ||
                (unit.find_first_of("kmgt") == 0 &&
                 (unit.size() == 1 || unit.substr(1) == "b" || unit.substr(1) == "i" || unit.substr(1) == "ib"));
            const size_t digitCount = unitAt == std::string::npos ? text.size() : unitAt;
            // At least one digit must come before the unit, so "M" alone fails. Only the form is
            // checked here; the size is not computed.
            const bool valid = digitCount > 0 && digitCount <= 15 && knownUnit;
            return valid ? std::string()
                         : NotAllowedMessage(text, "a size",
                                             "a number of bytes, or of K, M, G or T (1024 bytes each step), "
                                             "such as 500M or 2G");
        },
        "");
}

CLI::Validator YearCheck(bool datesToo) {
    const std::string allowed = datesToo ? "four digits (2024) or a date (2024-05 or 2024-05-17); 0 or empty: none"
                                         : "four digits (2024); 0: none";
    return CLI::Validator(
        [=](std::string& text) {
            // Empty text means none only where dates are taken as well; otherwise "0" is the one
            // way to say it, as the message tells.
            const bool none = text == "0" || (datesToo && text.empty());
            const bool valid = none || IsYear(text) || (datesToo && IsDate(text));
            return valid ? std::string() : NotAllowedMessage(text, "a year", allowed);
        },
        "");
}

CLI::Validator NumberCheck(const std::string& what, int32_t highest, bool totalsToo) {
    const std::string range = "1 to " + std::to_string(highest);
    const std::string allowed = totalsToo ? range + ", with its total as 3/12 (total 1 to " +
                                                std::to_string(kHighestTotal) + "); 0 or empty: none"
                                          : range + "; 0: none";
    return CLI::Validator(
        [=](std::string& text) {
            // Without totals a slash is not looked for, so "3/12" is read whole and refused for
            // its slash.
            const size_t slash = totalsToo ? text.find('/') : std::string::npos;
            // With "3/12" this takes "3"; without a slash, npos makes substr take the whole text.
            // A 0 passes, because the test asks whether there is a number, not whether it differs
            // from zero.
            bool valid = (totalsToo && text.empty()) || WholeNumberUpTo(text.substr(0, slash), highest);
            if (valid && slash != std::string::npos) {
                const std::optional<int64_t> total = WholeNumberUpTo(text.substr(slash + 1), kHighestTotal);
                // A slash promises a total, so "3/" and "3/0" are refused, though a number of 0 is
                // allowed.
                valid = total && *total >= 1;
            }
            return valid ? std::string() : NotAllowedMessage(text, "a " + what, allowed);
        },
        "");
}

}  // namespace cli
