/*
 * Finds the nearest known word by comparing the given one with each candidate through a table of
 * edit distances. ClosestWord starts from a limit of at most two edits and tightens it with each
 * better match.
 */
#include "cli/console/command_suggestion.h"

#include <algorithm>

namespace cli {
namespace {

// Optimal string alignment distance: edits of one letter, and swaps of two neighbours.
size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b; row and
    // column 0 stand for the empty word.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of neighbours costs one edit, not two: "ecnode" is 1 from "encode".
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> ClosestWord(const std::string& word, const std::vector<std::string>& known) {
    std::optional<std::string> best;
    size_t bestDistance = std::min<size_t>(2, (word.size() + 1) / 2);
    for (const std::string& candidate : known) {
        const size_t distance = EditDistance(word, candidate);
        // On a tie the earlier word in the list stays.
        if (distance <= bestDistance && (!best || distance < EditDistance(word, *best))) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace cli
