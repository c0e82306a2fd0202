#pragma once

// The report's passes for UTF-8 text (RewriteReport.h tells what each gives).

#include <string>
#include <string_view>
#include <vector>

#include "rewrite/RewriteReport.h"

namespace kotobane {

// The places of the folded UTF-8 text where the folded target matches as the rewrite matches it: from
// the left, never overlapping, beginning and ending on character boundaries.
std::vector<std::size_t> Utf8MatchesOf(std::string_view folded, std::string_view target);

std::vector<PairOutcome> Utf8CountPairs(std::string_view text, const std::vector<std::string>& pairLines,
                                        std::string* result);
std::vector<LeftoverTag> Utf8LeftoverTags(std::string_view text);
std::vector<PairInteraction> Utf8FindInteractions(const std::vector<std::string>& pairLines);
std::vector<RowInteractions> Utf8RowInteractionNotes(const std::vector<std::string>& pairLines,
                                                     std::size_t limit, std::size_t countBits);

}  // namespace kotobane
