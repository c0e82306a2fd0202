#include "rewrite/RewriteOutcome.h"

#include <utility>

#include "rewrite/RewriteTrace.h"

namespace kotobane {

std::optional<RewriteOutcome> RewriteWithReport(std::string_view text,
                                                const std::vector<std::string>& pairLines,
                                                TextEncoding encoding, const RewriteProgress& progress) {
    const auto goOn = [&](std::size_t done) { return !progress || progress(done, text.size()); };
    if (!goOn(0)) return std::nullopt;
    RewriteOutcome outcome;
    outcome.interactions = FindInteractions(pairLines, encoding);
    RewriteTrace trace;
    if (!TraceRewrite(text, pairLines, true, progress, trace, kTraceBlock, encoding)) return std::nullopt;
    outcome.result = std::move(trace.result);
    outcome.pairs = std::move(trace.pairs);
    outcome.changes = std::move(trace.changes);
    outcome.leftoverTags = LeftoverTags(outcome.result, encoding);
    if (!goOn(text.size())) return std::nullopt;
    return outcome;
}

}  // namespace kotobane
