#pragma once

// The UTF-8 side of the report's pass (TraceRewrite, RewriteTrace.h): a pair's candidates, its pass
// over a text, and the byte match at one place. A byte match is the folded target anywhere in the
// folded text; the rewrite takes those that begin and end on character boundaries, and the others are
// the refused ones.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "rewrite/TraceParts.h"

namespace kotobane::tracing {

// Two positions of the folded target, each with the text bytes that can become its byte there.
AnchorPair Utf8Candidates(std::string_view foldedTarget, const std::array<std::size_t, 256>& counts);

// Whether the folded text holds the folded target at `at` (at + target size <= text size), whatever
// the characters there.
bool Utf8FoldedAt(std::string_view text, std::size_t at, std::string_view foldedTarget);

// One pair's pass over a text: its matches as the rewrite makes them (into `matches`), and the byte
// matches that begin or end inside a character, counted from the left without overlapping each other
// and not beginning inside a match (added to `refused`). False when `meter` says stop.
bool Utf8ScanPair(std::string_view text, std::string_view foldedTarget, const AnchorPair& candidates,
                  std::vector<std::size_t>& matches, std::size_t& refused, Meter& meter);

}  // namespace kotobane::tracing
