// The runs of pairs that the rewrite takes in one pass, on constructed lists: each way two pairs can
// interact cuts a run, case-blind and at character boundaries, and nothing else does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewrite/PairInteractions.h"
#include "rewrite/Rewrite.h"

using namespace kotobane;

namespace {

struct RunsCase {
    const char* what;
    std::vector<ReplacePair> pairs;
    std::vector<std::vector<std::size_t>> runs;
};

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

TEST(IndependentRuns, CutTheListWhereTwoPairsInteract) {
    for (const RunsCase& c : kRunsCases) EXPECT_EQ(IndependentRuns(c.pairs), c.runs) << c.what;
}

TEST(IndependentRuns, ListWithoutTargetsHasNoRuns) {
    EXPECT_TRUE(IndependentRuns({}).empty());
    EXPECT_TRUE(IndependentRuns({{"", "x"}, {"", ""}}).empty());
}

}  // namespace
