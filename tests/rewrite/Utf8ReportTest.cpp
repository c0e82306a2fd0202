// The report's passes on UTF-8 text: counts and refused matches, left-over tags, changed places and
// the rows whose order matters.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "rewrite/RewriteChanges.h"
#include "rewrite/RewriteOutcome.h"
#include "rewrite/RewriteReport.h"
#include "tests/rewrite/Utf8RandomText.h"
#include "tests/rewrite/Utf8ReferenceModel.h"
#include "textutil/CodePage.h"
#include "textutil/TextEncoding.h"

using namespace kotobane;

namespace {

using utf8random::kUtf8;
using utf8random::Random;

// Every byte of 0x80 or above that the walk by Utf8CharLengthAt steps over on its own makes this
// false, so a true answer means the string is whole characters; the empty string gives true.
bool WellFormed(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); i += Utf8CharLengthAt(s, i))
        if (Utf8CharLengthAt(s, i) == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

// CountPairs and ChangedRanges are each checked against the plain model: the rewritten text and
// each pair's count, over random texts of up to 39 pieces and one to four pair lines.
TEST(Utf8Report, CountsAndResultAreTheRewrites) {
    Random random(17);
    for (int round = 0; round < 1500; ++round) {
        const std::string text = random.Text(random.Below(40));
        const auto lines = random.PairLines(text, 1 + random.Below(4));
        std::vector<std::size_t> want;
        const std::string expected = utf8reference::RewriteText(text, lines, &want);
        SCOPED_TRACE(::testing::PrintToString(text) + " " + ::testing::PrintToString(lines));
        std::string result;
        // CountPairs writes the rewritten text into result and returns one outcome per pair line,
        // in the lines' order.
        const std::vector<PairOutcome> outcomes = CountPairs(text, lines, &result, kUtf8);
        EXPECT_EQ(result, expected);
        ASSERT_EQ(outcomes.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(outcomes[i].count, want[i]);
            // A target of whole characters never matches inside one.
            if (WellFormed(utf8reference::SplitPair(lines[i]).first)) {
                EXPECT_EQ(outcomes[i].refused, 0u);
            }
        }
        std::string changed;
        // The changed string must come out as the same rewritten text.
        ChangedRanges(text, lines, &changed, kUtf8);
        EXPECT_EQ(changed, expected);
    }
}

TEST(Utf8Report, RefusedMatchesAreThoseInsideACharacter) {
    struct Case {
        const char* text;
        const char* line;
        std::size_t count, refused;
    };
    const Case cases[] = {
        {"あ\x81\x82", "\x81\x82=x", 1, 1},            // inside あ (E3 81 82), and the lone bytes
        {"ああ", "\x82\xE3=x", 0, 1},                  // across two characters
        {"\xE3\x81\x82\xE3\x81", "\xE3\x81=x", 1, 1},  // the start of あ, and the cut sequence
        {"ααα", "α=x", 3, 0},
    };
    for (const Case& c : cases) {
        // Passing nullptr asks for counts only, with no rewritten text.
        const auto outcomes = CountPairs(c.text, {c.line}, nullptr, kUtf8);
        EXPECT_EQ(outcomes[0].count, c.count) << c.text;
        EXPECT_EQ(outcomes[0].refused, c.refused) << c.text;
    }
}

TEST(Utf8Report, LeftoverTagsWithTheirLines) {
    const std::string text = "あ{$title}\r\nα\n{$名前}\r{$x\r\ny}ア{$end";
    const auto tags = LeftoverTags(text, kUtf8);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(std::tie(tags[0].tag, tags[0].line, tags[0].offset),
              std::make_tuple(std::string("{$title}"), 1u, 3u));
    EXPECT_EQ(std::tie(tags[1].tag, tags[1].line), std::make_tuple(std::string("{$名前}"), 3u));
    EXPECT_EQ(std::tie(tags[2].tag, tags[2].line), std::make_tuple(std::string("{$end}"), 5u));
}

TEST(Utf8Report, ChangedPlacesAreInBytesOfTheResult) {
    // In "xαyΑz" both α and Α are two bytes, so the result is "xabyabz". The ranges are byte spans
    // of the result with the end excluded: 1 to 3 and 4 to 6.
    const auto ranges = ChangedRanges("xαyΑz", {"α=ab"}, nullptr, kUtf8);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(std::tie(ranges[0].start, ranges[0].end), std::make_tuple(std::size_t{1}, std::size_t{3}));
    EXPECT_EQ(std::tie(ranges[1].start, ranges[1].end), std::make_tuple(std::size_t{4}, std::size_t{6}));
    // The only match lies inside あ, so it is refused and leaves no changed place.
    EXPECT_TRUE(ChangedRanges("\xE3\x81\x82", {"\x81\x82=x"}, nullptr, kUtf8).empty());
}

// Rows of characters CP932 holds interact alike in both encodings.
TEST(Utf8Report, InteractionsAreThoseOfTheSameRowsInCp932) {
    // Every piece has a CP932 form, so each line survives the conversion below whole, and both
    // encodings must report the same pairs, kind, join and explanation.
    const std::vector<std::string> pieces = {"a",  "B", "α", "Β",  "ё",  "Ё",  "ａ",
                                             "Ａ", "ⅰ", "Ⅰ", "あ", "ア", "{$", "}"};
    Random random(3);
    // Gathers the compared fields into one tuple, so that a mismatch prints them all together.
    const auto key = [](const PairInteraction& x) {
        return std::make_tuple(x.first, x.second, x.kind, x.joined);
    };
    for (int round = 0; round < 500; ++round) {
        std::vector<std::string> lines;
        for (std::size_t i = 0, n = 2 + random.Below(4); i < n; ++i) {
            std::string line;
            for (std::size_t k = 0, m = 1 + random.Below(3); k < m; ++k)
                line += pieces[random.Below(pieces.size())];
            line += "=";
            for (std::size_t k = 0, m = random.Below(3); k < m; ++k)
                line += pieces[random.Below(pieces.size())];
            lines.push_back(line);
        }
        std::vector<std::string> cp932;
        for (const auto& line : lines) cp932.push_back(Cp932FromUnicode(Utf8ToUnicode(line)));
        const auto utf8 = FindInteractions(lines, kUtf8);
        const auto want = FindInteractions(cp932);
        SCOPED_TRACE(::testing::PrintToString(lines));
        ASSERT_EQ(utf8.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(key(utf8[i]), key(want[i]));
            EXPECT_EQ(utf8[i].explanation, want[i].explanation);
        }
    }
    // Characters CP932 cannot show are "?" in the explanation.
    const auto found = FindInteractions({"😀=x", "x=😀"}, kUtf8);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, InteractionKind::Undoes);
    EXPECT_NE(found[0].explanation.find("?"), std::string::npos);
}

TEST(Utf8Report, RewriteWithReport) {
    // "{$A}" matches "{$a}" regardless of letter case. The leftover "{$b}" sits at byte 5 of the
    // result, after the three bytes of あ and the two of α.
    const auto outcome = RewriteWithReport("あ{$a}{$b}", {"{$A}=α"}, kUtf8);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->result, "あα{$b}");
    ASSERT_EQ(outcome->leftoverTags.size(), 1u);
    EXPECT_EQ(outcome->leftoverTags[0].offset, 5u);
    EXPECT_EQ(outcome->pairs[0].count, 1u);
}

}  // namespace
