#pragma once

// The rewrite of a UTF-8 text pair after pair, watched as it goes (RewriteTrace.h for CP932): each
// pair's count, its refused byte matches (those that begin or end inside a character), and the places
// of the result its replacements changed, in one pass per pair over the text, block by block while
// each block is in the cache.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/RewriteOutcome.h"
#include "rewrite/RewriteTrace.h"

namespace kotobane {

// Rewrites the UTF-8 `text` by the pair lines into `out`; the changed places only with
// `withChanges`. False, with `out` unfinished, when `progress` stopped it. A text of two blocks or
// more (`block`; 0: none) goes block by block when no target is longer than 256 bytes and no byte
// match of a pair crosses the edge of two blocks; the outcome is the same either way.
bool Utf8TraceRewrite(std::string_view text, const std::vector<std::string>& pairLines, bool withChanges,
                      const RewriteProgress& progress, RewriteTrace& out, std::size_t block = kTraceBlock);

}  // namespace kotobane
