#include "rewrite/RewriteOutcome.h"

#include <future>
#include <system_error>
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
    std::vector<RowInteractions> rowInteractions;
    std::vector<PairInteraction> interactions;
    const auto findInteractions = [&] {
        if (perRow)
            rowInteractions = RowInteractionNotes(pairLines, encoding);
        else
            interactions = FindInteractions(pairLines, encoding);
    };
    // A long list's interactions take a while of their own: they are found beside the rewrite. A
    // return before they are found waits for them (the future's destructor).
    std::future<void> found;
    if (pairLines.size() >= kLinePiecePairs) {
        try {
            found = std::async(std::launch::async, findInteractions);
        } catch (const std::system_error&) {  // no thread to be had
            findInteractions();
        }
    } else {
        findInteractions();
    }
    RewriteOutcome outcome;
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
    if (found.valid()) found.get();
    outcome.rowInteractions = std::move(rowInteractions);
    outcome.interactions = std::move(interactions);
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
