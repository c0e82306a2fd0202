#pragma once

// The rewrite of a text pair after pair, watched as it goes: each pair's count and its refused matches
// (CP932: byte matches on a trail byte; UTF-8: byte matches that begin or end inside a character), and
// the places of the result its replacements changed. Each pair searches its text once, from two of its
// target's bytes a vector at a time, and only a pair that replaces something writes a new text.
// CountPairs and ChangedRanges share it for CP932, RewriteWithReport for both encodings.

#include <cstddef>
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

// The size of the blocks a long text is rewritten in, each through every pair while it is in the cache.
constexpr std::size_t kTraceBlock = 48 * 1024;

// Rewrites `text` by the pair lines into `trace`; the changed places only with `withChanges`. False,
// with `trace` unfinished, when `progress` stopped it. A text of two blocks or more (`block`; 0: none)
// goes block by block when every target is made of whole characters (in CP932) and no longer than 256
// bytes, and no byte match of a pair crosses the edge of two blocks; the outcome is the same either way.
bool TraceRewrite(std::string_view text, const std::vector<std::string>& pairLines, bool withChanges,
                  const RewriteProgress& progress, RewriteTrace& trace, std::size_t block = kTraceBlock,
                  TextEncoding encoding = TextEncoding::Cp932);

}  // namespace kotobane
