#pragma once

// Which pairs of a list can change each other's outcome, decided from the pairs alone: case-blind, at
// character boundaries. The report lists them for the user; the rewrite runs a stretch of pairs that
// interact with none of each other as one pass.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "rewrite/Rewrite.h"

namespace kotobane {

enum class InteractionKind {
    Creates,   // the earlier row's replacement, alone or joined with the text beside it, makes the later
               // target
    Contains,  // one target holds the other (or both are the same)
    Undoes,    // the later row turns the earlier row's replacement back into its target
    Overlaps,  // the end of one target is the start of the other: a place may hold parts of both
};

// Called for two rows `first` < `second` (0-based) that interact; `joined` says whether a Creates
// needs the text beside the replacement. The same two rows and kind may come more than once.
using InteractionNote =
    std::function<void(std::size_t first, std::size_t second, InteractionKind kind, bool joined)>;

// The offsets of the character starts of a text, and its end (a lead byte that ends it stands alone).
std::vector<std::size_t> CharacterBoundaries(std::string_view s);

// Every interaction of the pairs. Pairs with an empty target take no part. A deletion, or a
// replacement that ends with a lone lead byte, can join the text around it into any target; that is
// not noted.
void ForEachInteraction(const std::vector<ReplacePair>& pairs, const InteractionNote& note);

// The interactions of a list looked up a row at a time, for a caller that needs those of some rows
// only: ForEachInteraction notes, for every row in order, ForEachMeeting and ForEachMadeBy, then for
// every row in order ForEachInside with every row a source. The tables are made once, from the
// folded pairs; `pairs` must outlive the index.
class InteractionIndex {
public:
    // Without `meetings` the index is quicker to make and ForEachMeeting may not be asked.
    explicit InteractionIndex(const std::vector<ReplacePair>& pairs, bool meetings = true);
    ~InteractionIndex();
    InteractionIndex(const InteractionIndex&) = delete;
    InteractionIndex& operator=(const InteractionIndex&) = delete;

    // Contains and Overlaps of the row's target with the other targets, the earlier row first.
    void ForEachMeeting(std::size_t row, const InteractionNote& note) const;
    // Creates and Undoes of later targets that the row's replacement makes alone, or joined at one
    // end with the text beside it (the row is `first`).
    void ForEachMadeBy(std::size_t row, const InteractionNote& note) const;
    // Creates of the row's target by the replacements of earlier source rows that stand inside it
    // with text on both sides (the row is `second`); rows that are not sources cost nothing.
    void ForEachInside(std::size_t row, const InteractionNote& note) const;
    // Makes a row a source for ForEachInside (none is at first).
    void AddSource(std::size_t row);

private:
    struct Tables;
    std::unique_ptr<Tables> F;
};

// The rows with a non-empty target, in order, cut into the longest runs of consecutive rows of which
// no two interact; such a run gives the same text in one pass from the left, replacing each place
// where one of its targets matches by that pair's replacement, as it does pair after pair. Besides
// the interactions above, a deletion interacts with every later target of two characters or more (it
// joins the text on either side), and a pair whose target or replacement ends with a lone lead byte
// (which takes the byte after it into its character) is a run of its own.
std::vector<std::vector<std::size_t>> IndependentRuns(const std::vector<ReplacePair>& pairs);

}  // namespace kotobane
