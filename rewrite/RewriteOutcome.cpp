#include "rewrite/RewriteOutcome.h"

#include <utility>

#include "rewrite/LinePieces.h"
#include "rewrite/RewriteTrace.h"

namespace kotobane {

namespace {

std::optional<RewriteOutcome> RewriteAndReport(std::string_view text,
                                               const std::vector<std::string>& pairLines,
                                               TextEncoding encoding, const RewriteProgress& progress,
                                               bool perRow) {
    const auto goOn = [&](std::size_t done) { return !progress || progress(done, text.size()); };
    if (!goOn(0)) return std::nullopt;
    RewriteOutcome outcome;
    if (perRow)
        outcome.rowInteractions = RowInteractionNotes(pairLines, encoding);
    else
        outcome.interactions = FindInteractions(pairLines, encoding);
    std::optional<LineCascade> cascade;
    if (pairLines.size() >= kLinePiecePairs) cascade.emplace(pairLines, encoding);
    const bool inPieces = cascade && cascade->Applies();
    if (inPieces) {
        if (!RewriteInLinePieces(text, *cascade, encoding, progress, outcome)) return std::nullopt;
    } else {
        RewriteTrace trace;
        if (!TraceRewrite(text, pairLines, true, progress, trace, kTraceBlock, encoding)) return std::nullopt;
        outcome.result = std::move(trace.result);
        outcome.pairs = std::move(trace.pairs);
        outcome.changes = std::move(trace.changes);
        outcome.leftoverTags = LeftoverTags(outcome.result, encoding);
    }
    if (!goOn(text.size())) return std::nullopt;
    return outcome;
}

}  // namespace

std::optional<RewriteOutcome> RewriteWithReport(std::string_view text,
                                                const std::vector<std::string>& pairLines,
                                                TextEncoding encoding, const RewriteProgress& progress) {
    return RewriteAndReport(text, pairLines, encoding, progress, false);
}

std::optional<RewriteOutcome> RewriteWithRowNotes(std::string_view text,
                                                  const std::vector<std::string>& pairLines,
                                                  TextEncoding encoding, const RewriteProgress& progress) {
    return RewriteAndReport(text, pairLines, encoding, progress, true);
}

}  // namespace kotobane
