#pragma once

// The rewrite of a CP932 text pair after pair, watched as it goes: each pair's count and its refused
// trail-byte matches, and the places of the result its replacements changed. Each pair searches its
// text once, from two of its target's bytes a vector at a time, and only a pair that replaces
// something writes a new text. CountPairs, ChangedRanges and RewriteWithReport share it.

#include <string>
#include <string_view>
#include <vector>

#include "rewrite/RewriteChanges.h"
#include "rewrite/RewriteOutcome.h"
#include "rewrite/RewriteReport.h"

namespace kotobane {

struct RewriteTrace {
    std::string result;
    std::vector<PairOutcome> pairs;     // one per pair line
    std::vector<ChangedRange> changes;  // only when asked for
};

// Rewrites `text` by the pair lines into `trace`; the changed places only with `withChanges`. False,
// with `trace` unfinished, when `progress` stopped it.
bool TraceRewrite(std::string_view text, const std::vector<std::string>& pairLines, bool withChanges,
                  const RewriteProgress& progress, RewriteTrace& trace);

}  // namespace kotobane
