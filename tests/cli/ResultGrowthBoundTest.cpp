// How much longer a pair list can make a text: on lists built to chain (each pair making the next
// one's target in every way, cycles, deletions, long chains) and on random lists, against the bound
// worked out plainly by rounds over every interaction, and against the length of real results.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cli/LinePieceRewrite.h"
#include "rewrite/Rewrite.h"
#include "tests/cli/GrowthBoundModel.h"
#include "tests/support/Printing.h"

using namespace kotobane;

namespace {

std::string Times(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Rows that pass a growth of 100 down a chain that alternates two ways of making the next target:
// the replacement inside the next target with text on both sides ("1…1" inside "<1…1>"), then the
// whole of it ("2"), and so on, `links` times.
std::vector<std::string> InsideThenWhole(int links) {
    std::vector<std::string> lines = {"z=" + std::string(100, '1'), "<" + std::string(100, '1') + ">=c0"};
    for (int k = 0; k < links; ++k) {
        const std::string n = std::to_string(k);
        lines.push_back("c" + n + "=d" + n);
        lines.push_back("<d" + n + ">=c" + std::to_string(k + 1));
    }
    return lines;
}

struct GrowthCase {
    const char* name;
    std::vector<std::string> pairs;
    double bound;       // what the list can do at most
    bool roundsGiveUp;  // the bound by rounds needs more than it takes (infinity)
};

std::vector<GrowthCase> GrowthCases() {
    std::vector<std::string> doublings(20, "a=aa");
    std::vector<std::string> forward, backward;
    for (char c = 'a'; c < 'i'; ++c) {
        forward.push_back(std::string(1, c) + "=" + std::string(2, static_cast<char>(c + 1)));
        backward.insert(backward.begin(), forward.back());
    }
    std::vector<std::string> cycle;
    for (int i = 0; i < 4; ++i) cycle.insert(cycle.end(), {"a=BB", "b=AA"});
    std::vector<std::string> tags = {"{$page}=" + std::string(700, '.')};
    for (int i = 0; i < 1000; ++i) tags.push_back("{$extra_" + std::to_string(i) + "}=x");
    tags.push_back("x=xx");  // made by every tag row, after the page
    return {
        {"DoublingsChain", doublings, std::pow(2.0, 20), false},
        // Each makes the next one's target: 2^8; listed the other way round none does.
        {"ChainInRowOrder", forward, 256, false},
        {"ChainAgainstRowOrder", backward, 2, false},
        // Letters in the other case make each other's targets again and again.
        {"Cycle", cycle, 256, false},
        {"InsideThenWholeShort", InsideThenWhole(2), 100, false},
        {"InsideThenWholeLong", InsideThenWhole(12), 100, true},
        // A deletion joins a grown text into a later target of one character too; one before every
        // grower joins nothing grown.
        {"DeletionAfterAGrower",
         {"a=" + std::string(10, 'a'), "-=", "b=" + std::string(10, 'b')},
         100,
         false},
        {"DeletionBeforeTheGrowers",
         {"-=", "a=" + std::string(10, 'a'), "b=" + std::string(10, 'b')},
         10,
         false},
        {"DeletionsInAChain",
         {"a=" + std::string(10, 'a'), "-=", "c=cc", "d=dd", "+=", "e=" + std::string(4, 'e'), "q=rs"},
         80,
         false},
        // The second row turns the first one's replacement back into its target, which the third
        // doubles.
        {"Undoes", {"ab=" + Times("cd", 50), Times("CD", 50) + "=ab", "ab=abab"}, 100, false},
        // Only the page grows, and nothing makes "{$page}"; "x=xx" doubles the tags' "x".
        {"TagsAndOneGrower", tags, 700 / 7.0, false},
    };
}

TEST(ResultGrowthBound, ListsBuiltToChain) {
    for (const GrowthCase& c : GrowthCases())
        for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
            EXPECT_DOUBLE_EQ(ResultGrowthBound(c.pairs, encoding), c.bound)
                << c.name << " " << EncodingName(encoding);
            const double byRounds = reference::GrowthBoundByRounds(c.pairs, encoding);
            if (c.roundsGiveUp)
                EXPECT_TRUE(std::isinf(byRounds)) << c.name;
            else
                EXPECT_DOUBLE_EQ(byRounds, c.bound) << c.name;
        }
}

// Random lists of letters in both cases, double-byte letters, deletions and long replacements: the
// bound is the one by rounds wherever that one settles, and no text grows by more.
TEST(ResultGrowthBound, RandomListsAgainstRoundsAndResults) {
    static const char* const pieces[] = {"a",        "A",        "b",        "B", "ab", "x",
                                         "\x83\x41", "\x82\x60", "\x82\x81", "-", "{$", "}"};
    std::mt19937 random(20);
    const auto text = [&](std::size_t least, std::size_t most) {
        std::string s;
        for (std::size_t n = least + random() % (most - least + 1); n > 0; --n)
            s += pieces[random() % std::size(pieces)];
        return s;
    };
    int settled = 0, checked = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> lines;
        for (std::size_t rows = 2 + random() % 20; rows > 0; --rows) {
            const bool grows = random() % 4 == 0;
            lines.push_back(text(random() % 8 == 0 ? 0 : 1, 3) + "=" +
                            (random() % 6 == 0 ? "" : text(0, grows ? 12 : 3)));
        }
        const double bound = ResultGrowthBound(lines, TextEncoding::Cp932);
        const double byRounds = reference::GrowthBoundByRounds(lines, TextEncoding::Cp932);
        ASSERT_GE(bound, 1.0) << round;
        if (std::isfinite(byRounds)) {
            ASSERT_DOUBLE_EQ(bound, byRounds) << round;
            ++settled;
        }
        const std::string sample = text(20, 200);
        if (std::isinf(bound) || bound * static_cast<double>(sample.size()) > 1e6) continue;
        ASSERT_LE(static_cast<double>(RewriteText(sample, lines).size()),
                  bound * static_cast<double>(sample.size()))
            << round;
        ++checked;
    }
    EXPECT_GT(settled, 300);
    EXPECT_GT(checked, 200);
}

}  // namespace
