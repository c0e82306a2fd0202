#pragma once

// A rewrite and everything the window and the batch tool report about it, in one call: the result,
// per pair its count and its refused matches, the changed places of the result, the tags left over
// in it and the rows whose outcome depends on their order. It can report its progress and be
// stopped, so that a window can run it away from its event loop.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/RewriteChanges.h"
#include "rewrite/RewriteReport.h"
#include "textutil/TextEncoding.h"

namespace kotobane {

struct RewriteOutcome {
    std::string result;
    std::vector<PairOutcome> pairs;                // one per pair line, in list order
    std::vector<ChangedRange> changes;             // in the result, ascending, disjoint
    std::vector<LeftoverTag> leftoverTags;         // in the result
    std::vector<PairInteraction> interactions;     // all of them (RewriteWithReport)
    std::vector<RowInteractions> rowInteractions;  // per pair line, capped (RewriteWithRowNotes)
};

// Called now and then with the bytes of the text done so far and the bytes in all (done <= total);
// returning false stops the rewrite. Called from the thread that runs the rewrite.
using RewriteProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Rewrites `text` by the pair lines and reports on it; nullopt when `progress` stopped it.
std::optional<RewriteOutcome> RewriteWithReport(std::string_view text,
                                                const std::vector<std::string>& pairLines,
                                                TextEncoding encoding = TextEncoding::Cp932,
                                                const RewriteProgress& progress = {});

// The same for the grid of a window: instead of every interaction, each row's first ones
// (RowInteractionNotes), so that a list whose rows interact by the million stays quick and small.
std::optional<RewriteOutcome> RewriteWithRowNotes(std::string_view text,
                                                  const std::vector<std::string>& pairLines,
                                                  TextEncoding encoding = TextEncoding::Cp932,
                                                  const RewriteProgress& progress = {});

// The rows' notes of RewriteWithRowNotes take a while of their own for a long list. They are kept for
// the last list asked for, so that the next rewrite by the same lines in the same encoding takes them as
// they are; this starts finding them for a list on a thread of its own (the window does it when its
// list has changed), and a rewrite that comes meanwhile waits for them instead of finding them again.
void PrepareRowNotes(const std::vector<std::string>& pairLines, TextEncoding encoding = TextEncoding::Cp932);
// Drops the kept notes (waiting for those being found).
void ForgetRowNotes();

}  // namespace kotobane
