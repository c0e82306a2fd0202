#include "rewrite/RewriteOutcome.h"

#include <utility>

#include "rewrite/LinePieces.h"
#include "rewrite/RewriteTrace.h"

namespace kotobane {

namespace {

// From this many pair lines on, a list that can run line by line does, in pieces on two threads: the
// pass pair after pair costs each pair a search of the whole text, the line cascade one search for
// every target.
constexpr std::size_t kLineCascadePairs = 16;

}  // namespace

std::optional<RewriteOutcome> RewriteWithReport(std::string_view text,
                                                const std::vector<std::string>& pairLines,
                                                TextEncoding encoding, const RewriteProgress& progress) {
    const auto goOn = [&](std::size_t done) { return !progress || progress(done, text.size()); };
    if (!goOn(0)) return std::nullopt;
    RewriteOutcome outcome;
    outcome.interactions = FindInteractions(pairLines, encoding);
    std::optional<LineCascade> cascade;
    if (pairLines.size() >= kLineCascadePairs) cascade.emplace(pairLines, encoding);
    if (cascade && cascade->Applies()) {
        if (!RewriteInLinePieces(text, *cascade, progress, outcome)) return std::nullopt;
    } else if (encoding == TextEncoding::Cp932) {
        RewriteTrace trace;
        if (!TraceRewrite(text, pairLines, true, progress, trace)) return std::nullopt;
        outcome.result = std::move(trace.result);
        outcome.pairs = std::move(trace.pairs);
        outcome.changes = std::move(trace.changes);
    } else {
        outcome.pairs = CountPairs(text, pairLines, &outcome.result, encoding);
        if (!goOn(text.size() / 2)) return std::nullopt;
        outcome.changes = ChangedRanges(text, pairLines, nullptr, encoding);
    }
    outcome.leftoverTags = LeftoverTags(outcome.result, encoding);
    if (!goOn(text.size())) return std::nullopt;
    return outcome;
}

}  // namespace kotobane
