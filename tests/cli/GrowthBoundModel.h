#pragma once

// The growth bound of a pair list worked out plainly: every interaction of the whole list taken over
// and over, in the order they are noted, until no row's reach changes, giving up (infinity) after six
// rounds. Kept apart from ResultGrowthBound so that its one pass over the sources can be checked
// against it, and timed beside it.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "rewrite/PairEncoding.h"
#include "rewrite/PairInteractions.h"
#include "rewrite/Rewrite.h"
#include "textutil/Exception.h"

namespace reference {

inline double GrowthBoundByRounds(const std::vector<std::string>& pairLines,
                                  kotobane::TextEncoding encoding) {
    using namespace kotobane;
    const std::size_t rows = pairLines.size();
    std::vector<double> ratio(rows, 1.0);
    double product = 1.0;
    for (std::size_t i = 0; i < rows; ++i) {
        const ReplacePair pair = SplitPairLine(pairLines[i], encoding);
        if (pair.target.empty()) continue;
        ratio[i] = std::max(
            1.0, static_cast<double>(pair.replacement.size()) / static_cast<double>(pair.target.size()));
        product *= ratio[i];
    }
    if (product <= 64.0) return product;
    std::vector<ReplacePair> pairs(rows);
    try {
        const std::vector<std::string> cp932 =
            encoding == TextEncoding::Cp932 ? pairLines
                                            : ConvertPairLines(pairLines, encoding, TextEncoding::Cp932);
        for (std::size_t i = 0; i < rows; ++i) pairs[i] = SplitPairLine(cp932[i]);
    } catch (const Exception&) {
        return product;
    }
    std::vector<double> reach(rows, 0.0);
    const auto out = [&](std::size_t i) { return ratio[i] * std::max(1.0, reach[i]); };
    bool changed = true;
    for (int round = 0; changed; ++round) {
        if (round == 6) return std::numeric_limits<double>::infinity();
        changed = false;
        ForEachInteraction(pairs, [&](std::size_t first, std::size_t second, InteractionKind kind, bool) {
            if (kind != InteractionKind::Creates && kind != InteractionKind::Undoes) return;
            if (out(first) > reach[second]) {
                reach[second] = out(first);
                changed = true;
            }
        });
        double before = 0.0, joined = 0.0;
        for (std::size_t i = 0; i < rows; ++i) {
            if (pairs[i].target.empty()) continue;
            if (joined > reach[i]) {
                reach[i] = joined;
                changed = true;
            }
            before = std::max(before, out(i));
            if (pairs[i].replacement.empty()) joined = before;
        }
    }
    double most = 1.0;
    for (std::size_t i = 0; i < rows; ++i) most = std::max(most, out(i));
    return most;
}

}  // namespace reference
