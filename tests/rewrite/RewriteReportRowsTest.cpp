// Each row's first interactions, as the grid's tool tip shows them, against the whole list of
// FindInteractions: the same interactions in the same order up to the limit, and the number of rows
// beyond them.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "rewrite/RewriteReport.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

// What the whole list gives a row: its interactions in order, the first `limit` shown, and the other
// rows of the rest that none of those names.
RowInteractions FromTheWholeList(const std::vector<PairInteraction>& all, std::size_t row,
                                 std::size_t limit) {
    RowInteractions want;
    std::set<std::size_t> named, beyond;
    for (const PairInteraction& x : all) {
        if (x.first != row && x.second != row) continue;
        const std::size_t other = x.first == row ? x.second : x.first;
        if (want.shown.size() < limit) {
            want.shown.push_back(x);
            named.insert(other);
        } else if (!named.count(other)) {
            beyond.insert(other);
        }
    }
    want.moreRows = beyond.size();
    return want;
}

void ExpectAsTheWholeList(const std::vector<std::string>& lines, TextEncoding encoding, std::size_t limit,
                          const std::string& name) {
    const std::vector<PairInteraction> all = FindInteractions(lines, encoding);
    const std::vector<RowInteractions> got = RowInteractionNotes(lines, encoding, limit);
    ASSERT_EQ(got.size(), lines.size()) << name;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const RowInteractions want = FromTheWholeList(all, row, limit);
        const RowInteractions& have = got[row];
        ASSERT_EQ(have.shown.size(), want.shown.size()) << name << ", row " << row;
        for (std::size_t k = 0; k < want.shown.size(); ++k) {
            EXPECT_EQ(have.shown[k].first, want.shown[k].first) << name << ", row " << row;
            EXPECT_EQ(have.shown[k].second, want.shown[k].second) << name << ", row " << row;
            EXPECT_EQ(have.shown[k].kind, want.shown[k].kind) << name << ", row " << row;
            EXPECT_EQ(have.shown[k].joined, want.shown[k].joined) << name << ", row " << row;
            EXPECT_EQ(have.shown[k].explanation, want.shown[k].explanation) << name << ", row " << row;
        }
        EXPECT_EQ(have.moreRows, want.moreRows) << name << ", row " << row;
        EXPECT_FALSE(have.atLeast) << name << ", row " << row;
    }
}

// "xa1y=v" ... : each holds the target "a" of a first row "a=b", and no other's.
std::vector<std::string> OneRowAndMany(std::size_t many) {
    std::vector<std::string> lines = {"a=b"};
    for (std::size_t i = 1; i <= many; ++i) lines.push_back("xa" + std::to_string(i) + "y=v");
    return lines;
}

}  // namespace

TEST(RowInteractionNotes, AgreeWithTheWholeList) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::size_t limit;
    };
    const Case cases[] = {
        {"no interaction", {"cat=dog", "{$a}=x", "{$b}=y"}, 2},
        {"under the limit", {"a=xBy", "b=c", "{$title}=X", "title=U"}, 3},
        {"at the limit", OneRowAndMany(3), 3},
        {"over the limit", OneRowAndMany(7), 3},
        {"nothing shown", OneRowAndMany(4), 0},
        // Creates and Overlaps between the same two rows: the row past the limit is one already named.
        {"two kinds, one of them past the limit", {"ab=ba", "ba=x"}, 1},
        {"two kinds, both shown", {"ab=ba", "ba=x"}, 2},
        // The replacement holds the target and also ends where it begins: it makes it alone.
        {"joined and alone", {"a={$t}{$", "{$t}=v"}, 2},
        {"joined only", {"a={$", "{$t}=v"}, 2},
        {"the same target twice", {"abc=1", "ABC=2", "abc=3"}, 1},
        {"an empty target takes no part", {"=a", "a=b", "xa=c"}, 1},
    };
    for (const Case& c : cases) ExpectAsTheWholeList(c.lines, TextEncoding::Cp932, c.limit, c.name);
    ExpectAsTheWholeList({"α=βx", "X=y", "β=γ", "βxβ=1"}, TextEncoding::Utf8, 1, "UTF-8");
}

// Random lists of short targets and replacements interact in every way, many times over.
TEST(RowInteractionNotes, AgreeWithTheWholeListOnRandomLists) {
    const std::vector<std::string> pieces = {"a", "B", "b", "{$", "}", "\x95\x5C", "\\", "\x83\x41", "x"};
    std::mt19937 engine(7);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    };
    const auto text = [&](std::size_t most) {
        std::string s;
        for (std::size_t n = below(most + 1); n > 0; --n) s += pieces[below(pieces.size())];
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines(1 + below(12));
        for (std::string& line : lines) line = text(3) + "=" + text(3);
        ExpectAsTheWholeList(lines, TextEncoding::Cp932, below(5), "round " + std::to_string(round));
    }
}

// Without room to tell the rows beyond the limit apart, their count is a lower bound that is never
// above the true one and says whether there are any.
TEST(RowInteractionNotes, ALowerBoundWithoutRoomToCount) {
    std::mt19937 engine(11);
    const std::vector<std::string> pieces = {"a", "b", "ab", "ba", "x"};
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> lines(2 + below(20));
        for (std::string& line : lines)
            line = pieces[below(pieces.size())] + pieces[below(pieces.size())] + "=" +
                   pieces[below(pieces.size())];
        const std::size_t limit = below(4);
        const std::vector<RowInteractions> exact = RowInteractionNotes(lines, TextEncoding::Cp932, limit);
        const std::vector<RowInteractions> bound = RowInteractionNotes(lines, TextEncoding::Cp932, limit, 0);
        for (std::size_t row = 0; row < lines.size(); ++row) {
            ASSERT_EQ(RowInteractionTip({bound[row].shown, 0, false}),
                      RowInteractionTip({exact[row].shown, 0, false}));
            EXPECT_LE(bound[row].moreRows, exact[row].moreRows) << round << ", row " << row;
            EXPECT_EQ(bound[row].moreRows > 0, exact[row].moreRows > 0) << round << ", row " << row;
            EXPECT_TRUE(bound[row].moreRows == 0 || bound[row].atLeast) << round << ", row " << row;
        }
    }
}

TEST(RowInteractionTip, TheExplanationsThenTheRowsLeftOut) {
    const std::vector<std::string> lines = OneRowAndMany(5);
    const std::vector<RowInteractions> rows = RowInteractionNotes(lines, TextEncoding::Cp932, 2);
    const std::vector<PairInteraction> all = FindInteractions(lines);
    EXPECT_EQ(RowInteractionTip(rows[0]), all[0].explanation + "\n" + all[1].explanation + "\n" +
                                              Cp932FromUnicode(u"ほか 3 件の行とも影響し合います。"));
    RowInteractions bound = rows[0];
    bound.atLeast = true;
    EXPECT_EQ(RowInteractionTip(bound), all[0].explanation + "\n" + all[1].explanation + "\n" +
                                            Cp932FromUnicode(u"ほか 3 件以上の行とも影響し合います。"));
    EXPECT_EQ(RowInteractionTip(rows[1]), all[0].explanation);
    EXPECT_EQ(RowInteractionTip(RowInteractionNotes({"a=b", "c=d"})[0]), "");
}
