/*
 * Checks FindIgnoringCase against a table of texts, targets and start places, where each case
 * gives the expected place of the match (kNone when there is none) and whether the search had to
 * go on from the text's start to reach it.
 */
#include <gtest/gtest.h>

#include <string>

#include "rewrite/FindText.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

// The expected place for the cases that find no match.
constexpr std::size_t kNone = std::string_view::npos;

TEST(FindText, MatchesAsTheRewriteDoes) {
    const std::string kana = Cp932FromUnicode(u"アb");  // 83 41 62: the trail byte 41 is no "A"
    struct Case {
        const char* name;
        std::string text;
        std::string target;
        std::size_t from;
        std::size_t found;
        bool wrapped;
    } cases[] = {
        {"any letter case", "xx ABC", "abc", 0, 3, false},
        {"from a later place", "abc abc", "ABC", 1, 4, false},
        {"at the place itself", "abc abc", "abc", 4, 4, false},
        {"goes on from the start", "abc abc", "abc", 5, 0, true},
        {"never on a trail byte", kana, "A", 0, kNone, false},
        {"the letter after the kana", kana, "B", 0, 2, false},
        {"full-width letters fold", Cp932FromUnicode(u"ａＢ"), Cp932FromUnicode(u"Ａｂ"), 0, 0, false},
        {"empty target", "abc", "", 0, kNone, false},
        {"target longer than the text", "ab", "abc", 0, kNone, false},
        {"none", "abc", "x", 0, kNone, false},
        {"from past the end", "abc", "b", 9, 1, true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so the check below fails unless
        // FindIgnoringCase sets it.
        bool wrapped = !c.wrapped;
        EXPECT_EQ(FindIgnoringCase(c.text, c.target, c.from, &wrapped), c.found) << c.name;
        EXPECT_EQ(wrapped, c.wrapped) << c.name;
    }
}

}  // namespace
