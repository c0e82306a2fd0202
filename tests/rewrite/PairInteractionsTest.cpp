// The runs of pairs that the rewrite takes in one pass, on constructed lists: each way two pairs can
// interact cuts a run, case-blind and at character boundaries, and nothing else does.

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "rewrite/PairInteractions.h"
#include "rewrite/Rewrite.h"
#include "tests/rewrite/InteractionsModel.h"

using namespace kotobane;

namespace {

// One table row: the pairs given to IndependentRuns and the runs it must return, each run a list
// of indices into `pairs` in ascending order; `what` labels a failing row.
struct RunsCase {
    const char* what;
    std::vector<ReplacePair> pairs;
    std::vector<std::vector<std::size_t>> runs;
};

// Expected runs are read from the left: in "the longest runs from the left", pair 2's target "xc"
// begins with pair 0's replacement "x", so {0, 1} closes before 2 and pair 3 then joins 2. In
// "empty targets left out", index 1 appears in no run, yet its neighbours still share one.
const RunsCase kRunsCases[] = {
    {"tags that cannot meet", {{"{$a}", "x"}, {"{$b}", "y"}, {"{$c}", "z"}}, {{0, 1, 2}}},
    {"a replacement holding a later target", {{"a", "b"}, {"b", "c"}}, {{0}, {1}}},
    {"a later target undoing a replacement", {{"a", "b"}, {"B", "a"}}, {{0}, {1}}},
    {"a replacement's end beginning a later target", {{"x", "ab"}, {"bc", "z"}}, {{0}, {1}}},
    {"a replacement's start ending a later target", {{"x", "bc"}, {"ab", "z"}}, {{0}, {1}}},
    {"a replacement inside a later target", {{"q", "b"}, {"abc", "z"}}, {{0}, {1}}},
    {"a target inside an earlier one", {{"ab", "x"}, {"b", "y"}}, {{0}, {1}}},
    {"a target inside a later one", {{"b", "y"}, {"ab", "x"}}, {{0}, {1}}},
    {"one target in two letter cases", {{"ab", "x"}, {"AB", "y"}}, {{0}, {1}}},
    {"targets that overlap", {{"ab", "x"}, {"bc", "y"}}, {{0}, {1}}},
    {"full-width letters in two cases", {{"\x82\x60", "x"}, {"\x82\x81", "y"}}, {{0}, {1}}},
    {"two codes of one Roman numeral", {{"\x87\x54", "x"}, {"\xFA\x40", "y"}}, {{0}, {1}}},
    {"Greek and Cyrillic letters in two cases", {{"\x83\x9F", "\x84\x40"}, {"\x84\x70", "y"}}, {{0}, {1}}},
    {"a deletion joining its neighbours into a later target", {{"q", ""}, {"ab", "z"}}, {{0}, {1}}},
    {"a deletion before one-character targets", {{"q", ""}, {"a", "z"}, {"\x83\x41", "y"}}, {{0, 1, 2}}},
    {"a target ending in a lone lead byte", {{"a", "x"}, {"\x83", "y"}, {"b", "z"}}, {{0}, {1}, {2}}},
    {"a replacement ending in a lone lead byte", {{"a", "\x83"}, {"b", "z"}}, {{0}, {1}}},
    {"a letter that is only the trail byte of a replacement", {{"q", "\x83\x41"}, {"a", "z"}}, {{0, 1}}},
    {"a target's letter that is only a trail byte", {{"\x83\x41", "x"}, {"a", "y"}}, {{0, 1}}},
    {"empty targets left out", {{"a", "x"}, {"", "y"}, {"b", "z"}}, {{0, 2}}},
    {"the longest runs from the left", {{"a", "x"}, {"b", "y"}, {"xc", "w"}, {"d", "v"}}, {{0, 1}, {2, 3}}},
    {"a run cut by its first member only",
     {{"a", "b"}, {"c", "d"}, {"b", "e"}, {"f", "g"}},
     {{0, 1}, {2, 3}}},
};

// Each row is checked on its own, and `what` names the row that differs.
TEST(IndependentRuns, CutTheListWhereTwoPairsInteract) {
    for (const RunsCase& c : kRunsCases) EXPECT_EQ(IndependentRuns(c.pairs), c.runs) << c.what;
}

// A list whose targets are all empty gives an empty result, not a single empty run.
TEST(IndependentRuns, ListWithoutTargetsHasNoRuns) {
    EXPECT_TRUE(IndependentRuns({}).empty());
    EXPECT_TRUE(IndependentRuns({{"", "x"}, {"", ""}}).empty());
}

// Records ForEachInteraction's callbacks in call order, so comparing with the model checks the
// order of the notes as well as their contents.
std::vector<reference::Noted> Interactions(const std::vector<ReplacePair>& pairs) {
    std::vector<reference::Noted> noted;
    ForEachInteraction(pairs, [&](std::size_t first, std::size_t second, InteractionKind kind, bool joined) {
        noted.push_back({first, second, kind, joined});
    });
    return noted;
}

// Lists that interact in every way: short targets and replacements of letters in both cases, "{$"
// tags, double-byte letters whose trail byte is an ASCII letter, the codes of one Roman numeral, lone
// lead bytes, empty targets and deletions, and rows repeated further down.
std::vector<ReplacePair> RandomPairs(std::mt19937& random, std::size_t rows) {
    // Pieces are joined freely, so a lone lead byte can land before any other piece, and a doubled
    // piece can form letters that neither piece has alone.
    static const char* const pieces[] = {"a",    "A",        "b",        "ab",       "{$",       "}",
                                         "x",    "\x83\x41", "\x82\x60", "\x82\x81", "\x87\x54", "\xFA\x40",
                                         "\x83", "\x95\x5C", "\\",       "bA"};
    // Picks a count from 0 to `most` inclusive and joins that many random pieces: text(4) holds 0
    // to 4 pieces, so at most 8 bytes.
    const auto text = [&](std::size_t most) {
        std::string s;
        for (std::size_t n = random() % (most + 1); n > 0; --n) s += pieces[random() % std::size(pieces)];
        return s;
    };
    std::vector<ReplacePair> pairs;
    for (std::size_t i = 0; i < rows; ++i) {
        // From the second row on, about one row in six copies an earlier row, which gives
        // duplicate pairs. Row 0 never does, since `random() % i` needs i > 0.
        if (i > 0 && random() % 6 == 0) {
            pairs.push_back(pairs[random() % i]);
            continue;
        }
        ReplacePair pair;
        // About one target in twelve starts empty, and half of those are then refilled with a
        // single piece. text(4) can also return an empty target when it picks zero pieces.
        pair.target = random() % 12 == 0 ? "" : text(4);
        if (pair.target.empty() && random() % 2) pair.target = pieces[random() % std::size(pieces)];
        // About one replacement in five is empty, and text(5) can also return nothing, so
        // deletions are frequent.
        pair.replacement = random() % 5 == 0 ? "" : text(5);
        pairs.push_back(pair);
    }
    return pairs;
}

TEST(ForEachInteraction, NotesWhatThePlainModelNotes) {
    for (const RunsCase& c : kRunsCases)
        EXPECT_EQ(Interactions(c.pairs), reference::Interactions(c.pairs)) << c.what;
    // A fixed seed makes every run draw the same lists. ASSERT stops at the first mismatch, so the
    // reported round identifies the list.
    std::mt19937 random(20);
    for (int round = 0; round < 300; ++round) {
        const std::vector<ReplacePair> pairs = RandomPairs(random, 1 + random() % 40);
        ASSERT_EQ(Interactions(pairs), reference::Interactions(pairs)) << round;
    }
}

// The index asked for the rows' own interactions, with some rows only as sources (added in any order):
// what the whole list notes of those rows, in the same order.
TEST(InteractionIndex, NotesOfSomeSourcesAreThoseOfTheWholeList) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const std::vector<ReplacePair> pairs = RandomPairs(random, 1 + random() % 40);
        const std::size_t rows = pairs.size();
        std::vector<bool> source(rows);
        // The divisor 1 + round % 4 makes every row a source when round % 4 == 0, and roughly one
        // half, one third or one quarter of the rows otherwise.
        for (std::size_t i = 0; i < rows; ++i) source[i] = random() % (1 + round % 4) == 0;
        std::vector<std::size_t> order(rows);
        for (std::size_t i = 0; i < rows; ++i) order[i] = i;
        // Sources are added in shuffled order, so the notes must not depend on the order of
        // AddSource calls.
        std::shuffle(order.begin(), order.end(), random);

        // Made without the tables of ForEachMeeting every other round.
        const bool meetings = round % 2 == 0;
        // The second argument decides whether ForEachMeeting's tables are built. Without them,
        // ForEachMeeting must throw std::logic_error, as checked below.
        InteractionIndex index(pairs, meetings);
        for (const std::size_t i : order)
            if (source[i]) index.AddSource(i);
        std::vector<reference::Noted> meeting, made;
        // Builds a callback that appends to the given vector. Every call for every row feeds one
        // of the two shared vectors, so their order is the order of the calls.
        const auto into = [](std::vector<reference::Noted>& noted) {
            return [&noted](std::size_t first, std::size_t second, InteractionKind kind, bool joined) {
                noted.push_back({first, second, kind, joined});
            };
        };
        // All ForEachMadeBy notes land in `made` before any ForEachInside note, and the result
        // must still equal the model's order.
        for (std::size_t i = 0; i < rows; ++i) {
            if (meetings) index.ForEachMeeting(i, into(meeting));
            if (source[i]) index.ForEachMadeBy(i, into(made));
        }
        for (std::size_t j = 0; j < rows; ++j) index.ForEachInside(j, into(made));

        std::vector<reference::Noted> wantMeeting, wantMade;
        // Contains and Overlaps are expected from ForEachMeeting for every row. Every other kind
        // is expected only when its first row is a source.
        for (const reference::Noted& n : reference::Interactions(pairs))
            if (n.kind == InteractionKind::Contains || n.kind == InteractionKind::Overlaps)
                wantMeeting.push_back(n);
            else if (source[n.first])
                wantMade.push_back(n);
        if (meetings) {
            ASSERT_EQ(meeting, wantMeeting) << round;
        } else {
            // Row 0 always exists, because RandomPairs is asked for at least one row.
            EXPECT_THROW(index.ForEachMeeting(0, into(meeting)), std::logic_error);
        }
        ASSERT_EQ(made, wantMade) << round;
    }
}

TEST(InteractionIndex, RowsWithoutSourcesHaveNothingInside) {
    // Rows 0 and 1 are the same pair, so only AddSource decides which of them is noted.
    const std::vector<ReplacePair> pairs = {{"q", "x"}, {"q", "x"}, {"axb", "y"}, {"{$extra_1}", "x"}};
    InteractionIndex index(pairs);
    std::size_t noted = 0;
    const auto count = [&](std::size_t, std::size_t, InteractionKind, bool) { ++noted; };
    // With no source added yet, no row reports anything inside it.
    for (std::size_t j = 0; j < pairs.size(); ++j) index.ForEachInside(j, count);
    EXPECT_EQ(noted, 0u);
    // AddSource is called twice for row 1; the count of 2 shows that the second call adds no
    // notes.
    index.AddSource(1);
    index.AddSource(1);  // once is enough
    for (std::size_t j = 0; j < pairs.size(); ++j) index.ForEachInside(j, count);
    EXPECT_EQ(noted, 2u);  // "x" inside "axb" and "{$extra_1}", from row 1 only
}

}  // namespace
