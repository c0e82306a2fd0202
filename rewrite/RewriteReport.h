#pragma once

// What a rewrite did and what may surprise in a pair list, without changing the rewrite: how many
// places each pair replaced, how many byte matches it refused because they would have started on the
// trail byte of a double-byte character (the places a byte-level tool would have corrupted), the
// placeholder tags left in the result, and the pairs whose outcome depends on their order. CP932 bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/PairInteractions.h"
#include "textutil/TextEncoding.h"

namespace kotobane {

// One pair's part in a rewrite.
struct PairOutcome {
    // Places the pair replaced, on the text the pairs before it produced.
    std::size_t count = 0;
    // Case-blind byte matches of the target in that text that begin on a trail byte, counted from the
    // left without overlapping each other, and not beginning inside a place the pair replaced.
    std::size_t refused = 0;
};

// A tag "{$name}" still in a text: as written (with its "}" added when the text ends first), its
// 1-based line (CR LF, a lone CR and a lone LF each end a line) and its byte offset.
struct LeftoverTag {
    std::string tag;
    std::size_t line = 0;
    std::size_t offset = 0;
};

// Two rows whose outcome depends on their order; `first` < `second` are 0-based rows.
struct PairInteraction {
    InteractionKind kind = InteractionKind::Creates;
    std::size_t first = 0;
    std::size_t second = 0;
    // Whether a Creates needs the text beside the replacement (false: the replacement holds the target).
    bool joined = false;
    // A short Japanese explanation, CP932.
    std::string explanation;
};

struct RewriteReport {
    std::vector<PairOutcome> pairs;
    std::vector<LeftoverTag> leftoverTags;
    std::vector<PairInteraction> interactions;
};

// Runs the pair lines over the text as the rewrite does, pair after pair, and gives each pair's
// outcome; `result`, when given, receives the rewritten text (byte for byte that of RewriteText).
std::vector<PairOutcome> CountPairs(std::string_view text, const std::vector<std::string>& pairLines,
                                    std::string* result = nullptr,
                                    TextEncoding encoding = TextEncoding::Cp932);

// The tags of the text in order, found as the tag listing finds them; tags with an empty name or a
// line break in it are not listed.
std::vector<LeftoverTag> LeftoverTags(std::string_view text, TextEncoding encoding = TextEncoding::Cp932);

// The rows of the pair list whose outcome depends on their order, by the earlier row, then the later.
// Rows with an empty target take no part. A deletion, or a replacement that ends with a lone lead
// byte, can join the text around it into any target; that is not reported.
std::vector<PairInteraction> FindInteractions(const std::vector<std::string>& pairLines,
                                              TextEncoding encoding = TextEncoding::Cp932);

// The interactions of one row as the grid's tool tip shows them: the first ones by the other row
// (then by kind, as FindInteractions orders them), and how many rows beyond those it interacts with.
struct RowInteractions {
    std::vector<PairInteraction> shown;
    // Other rows the row interacts with that no interaction of `shown` names.
    std::size_t moreRows = 0;
    // moreRows is a lower bound: the list had too many interactions to tell all their rows apart.
    bool atLeast = false;
};

// The tool tip keeps this many interactions of a row.
constexpr std::size_t kRowInteractionsShown = 20;

// Per row of the pair lines, its interactions as FindInteractions gives them (the same kinds, flags
// and explanations), at most `limit` of them. The full list is never built: a list of thousands of
// rows that interact with each other has millions of interactions.
// Telling the rows beyond the limit apart takes a bit per row of the list for each row that has more
// than `limit`; past `countBits` bits in all, the further rows give a lower bound.
constexpr std::size_t kRowCountBits = std::size_t{1} << 29;  // 64 MB
std::vector<RowInteractions> RowInteractionNotes(const std::vector<std::string>& pairLines,
                                                 TextEncoding encoding = TextEncoding::Cp932,
                                                 std::size_t limit = kRowInteractionsShown,
                                                 std::size_t countBits = kRowCountBits);

// The row's interactions as lines of its tool tip (CP932): their explanations, then a line on the rows
// left out. Empty when the row interacts with none.
std::string RowInteractionTip(const RowInteractions& row);

// All of it for one rewrite of the text; `result`, when given, receives the rewritten text.
RewriteReport ReportRewrite(std::string_view text, const std::vector<std::string>& pairLines,
                            std::string* result = nullptr, TextEncoding encoding = TextEncoding::Cp932);

// The row numbers and explanations of the interactions that name the row (0-based), one per line:
// the grid's tool tip. Empty when the row interacts with none.
std::string InteractionsOfRow(const std::vector<PairInteraction>& interactions, std::size_t row);

// InteractionsOfRow of every row below `rows`, in one pass over the interactions.
std::vector<std::string> InteractionsByRow(const std::vector<PairInteraction>& interactions,
                                           std::size_t rows);

}  // namespace kotobane
