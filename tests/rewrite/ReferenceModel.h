#pragma once

// A deliberately plain model of the rewrite pass, kept apart from the engine so that the engine's
// fast paths can be checked against it: case-folded copies of the whole text and of the target (the
// upper-casing, with every code of a Roman numeral folded to one), a rest and a folded rest that
// shrink from the front, and a search that walks the folded rest by characters from its first byte
// and compares the target byte by byte at each character start.
// No shortcuts, no tables of positions; fast enough for tests and for a one-off check of a benchmark.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "textutil/CodePage.h"

using namespace kotobane;

namespace reference {

// The text with every case-blind occurrence of the target that begins on a character start of the
// rest replaced by the replacement; `count` receives the number of replacements.
inline std::string ReplaceAllIgnoringCase(std::string_view text, std::string_view target,
                                          std::string_view replacement, std::size_t* count = nullptr) {
    if (count) *count = 0;
    if (target.empty() || text.empty()) return std::string(text);

    std::string foldedText(text);
    CaseFoldBuff(foldedText.data(), foldedText.size());
    std::string foldedTarget(target);
    CaseFoldBuff(foldedTarget.data(), foldedTarget.size());

    std::string output;
    std::string_view rest = text;
    std::string_view foldedRest = foldedText;
    for (;;) {
        // Walk the folded rest by characters from its first byte; a lead byte takes the next byte with
        // it, whatever that byte is.
        std::size_t found = std::string_view::npos;
        for (std::size_t i = 0; i < foldedRest.size();) {
            if (foldedRest.size() - i >= foldedTarget.size()) {
                bool same = true;
                for (std::size_t j = 0; j < foldedTarget.size() && same; ++j)
                    same = foldedRest[i + j] == foldedTarget[j];
                if (same) {
                    found = i;
                    break;
                }
            }
            i += IsDBCSLeadByte(foldedRest[i]) ? 2 : 1;
        }
        if (found == std::string_view::npos) {
            output.append(rest);
            return output;
        }
        output.append(rest.substr(0, found));
        output.append(replacement);
        if (count) ++*count;
        // The rest starts right after the match, and counts as a character start from there on.
        rest.remove_prefix(found + foldedTarget.size());
        foldedRest.remove_prefix(found + foldedTarget.size());
    }
}

// The pair line cut at its first "=" that is not a trail byte: target and replacement.
inline std::pair<std::string, std::string> SplitPair(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); i += IsDBCSLeadByte(line[i]) ? 2 : 1)
        if (line[i] == '=') return {std::string(line.substr(0, i)), std::string(line.substr(i + 1))};
    return {std::string(line), std::string()};
}

// Every pair line applied in order, each to the output of the one before.
inline std::string RewriteText(std::string_view text, const std::vector<std::string>& pairLines,
                               std::vector<std::size_t>* counts = nullptr) {
    std::string result(text);
    if (counts) counts->assign(pairLines.size(), 0);
    for (std::size_t i = 0; i < pairLines.size(); ++i) {
        const auto [target, replacement] = SplitPair(pairLines[i]);
        std::size_t made = 0;
        result = ReplaceAllIgnoringCase(result, target, replacement, &made);
        if (counts) (*counts)[i] = made;
    }
    return result;
}

}  // namespace reference
