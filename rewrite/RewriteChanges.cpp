/*
 * Finds the changed places of a rewrite. CP932 takes them, with the result, from one TraceRewrite.
 * UTF-8 repeats the rewrite pair by pair on whole copies, matching on case-folded text and letting
 * a tracing::Replacer carry the ranges along.
 */
#include "rewrite/RewriteChanges.h"

#include <utility>

#include "rewrite/Rewrite.h"
#include "rewrite/RewriteTrace.h"
#include "rewrite/TraceParts.h"
#include "rewrite/Utf8Report.h"
#include "textutil/Utf8Text.h"

namespace kotobane {

std::vector<ChangedRange> ChangedRanges(std::string_view text, const std::vector<std::string>& pairLines,
                                        std::string* result, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932) {
        RewriteTrace trace;
        TraceRewrite(text, pairLines, true, {}, trace);
        if (result) *result = std::move(trace.result);
        return std::move(trace.changes);
    }
    // UTF-8: the rewrite pair by pair on whole copies, following the changed places through each.
    const auto fold = [](std::string& s) { Utf8CaseFoldBuff(s.data(), s.size()); };
    std::string current(text);
    // Folding in place keeps the byte length, so offsets found in folded index current directly.
    std::string folded(text);
    fold(folded);
    std::vector<ChangedRange> ranges;
    std::string next;
    tracing::Replacer replacer;
    for (const std::string& line : pairLines) {
        const ReplacePair pair = SplitPairLine(line, encoding);
        if (pair.target.empty()) continue;
        std::string target = pair.target;
        fold(target);
        const std::vector<std::size_t> matches = Utf8MatchesOf(folded, target);
        if (matches.empty()) continue;
        // current takes the rewritten copy only when Run reports true.
        if (replacer.Run(current, matches, target.size(), pair.replacement, next, &ranges))
            current.swap(next);
        // Refolded after each pair so the next pair searches the text this one produced.
        folded.assign(current);
        fold(folded);
    }
    if (result) *result = std::move(current);
    return ranges;
}

}  // namespace kotobane
