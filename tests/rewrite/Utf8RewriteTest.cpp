// The rewrite of UTF-8 text against the plain model of Utf8ReferenceModel.h, on random texts made of
// multi-byte characters, letters of every kind that folds (and their neighbours that do not), and
// invalid bytes: lone continuation and lead bytes, cut sequences, overlong forms, encoded surrogates.

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "rewrite/FindText.h"
#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
#include "rewrite/StreamRewrite.h"
#include "rewrite/TagList.h"
#include "rewrite/Utf8Rewrite.h"
#include "tests/rewrite/Utf8RandomText.h"
#include "tests/rewrite/Utf8ReferenceModel.h"
#include "tests/rewrite/VectorWidth.h"
#include "textutil/TextEncoding.h"
#include "textutil/Utf8Text.h"

using namespace kotobane;

namespace {

using utf8random::kUtf8;
using utf8random::Random;

std::string Streamed(const std::string& text, const std::vector<std::string>& lines, std::size_t chunk,
                     Random& random, std::vector<std::size_t>* counts) {
    RewriteStream stream = RewriteStream::FromLines(lines, chunk, kUtf8);
    std::string out;
    const auto sink = [&](std::string_view piece) { out.append(piece); };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::min(text.size() - at, 1 + random.Below(13));
        stream.Write(std::string_view(text).substr(at, n), sink);
        at += n;
    }
    stream.Finish(sink);
    if (counts) *counts = stream.Counts();
    return out;
}

TEST(Utf8Rewrite, PairListsMatchTheModel) {
    Random random(18);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random.Text(random.Below(40));
        const auto lines = random.PairLines(text, 1 + random.Below(4));
        std::vector<std::size_t> want, got;
        const std::string expected = utf8reference::RewriteText(text, lines, &want);
        SCOPED_TRACE(::testing::PrintToString(text) + " " + ::testing::PrintToString(lines));
        EXPECT_EQ(RewriteText(text, lines, &got, kUtf8), expected);
        EXPECT_EQ(got, want);
        // Streams: pieces of 1 to 13 bytes, chunks of 1 to 7 bytes and the default.
        const std::size_t chunk = round % 3 == 0 ? RewriteStream::kDefaultChunk : 1 + random.Below(7);
        EXPECT_EQ(Streamed(text, lines, chunk, random, &got), expected);
        EXPECT_EQ(got, want);
    }
}

TEST(Utf8Rewrite, LongTextsMatchTheModel) {
    Random random(1818);
    for (int round = 0; round < 40; ++round) {
        const std::string text = random.Text(2000 + random.Below(20000));
        const auto lines = random.PairLines(text, 1 + random.Below(round % 4 == 0 ? 80 : 6));
        std::vector<std::size_t> want, got;
        const std::string expected = utf8reference::RewriteText(text, lines, &want);
        SCOPED_TRACE(round);
        for (const std::size_t chunk :
             {std::size_t{5}, std::size_t{64}, std::size_t{333}, RewriteStream::kDefaultChunk}) {
            std::vector<ReplacePair> pairs;
            for (const auto& line : lines) pairs.push_back(SplitPairLine(line, kUtf8));
            std::string out = "kept";
            RewriteStream::RewriteAll(text, pairs, out, &got, chunk, kUtf8);
            EXPECT_EQ(out, "kept" + expected);
            EXPECT_EQ(got, want);
            EXPECT_EQ(Streamed(text, lines, chunk, random, &got), expected);
            EXPECT_EQ(got, want);
        }
    }
}

// One pair, or two, over long texts, for each width of vectors: the whole-text pass and its kernels
// (dense texts of letters that fold, with targets the searched bytes decide and others whose folded
// characters decide), block edges inside runs of continuation and lead bytes, invalid bytes next to
// matches, replacements over 32 bytes or as long as the target, output appended to what the string
// held; then the same text through a cascade of two stages.
using Utf8OnePairOverLongTexts = vectorwidth::VectorWidth;

std::string OnePairModel(const std::string& text, const std::vector<ReplacePair>& pairs,
                         std::vector<std::size_t>& counts) {
    std::string result = text;
    counts.assign(pairs.size(), 0);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        result =
            utf8reference::ReplaceAllIgnoringCase(result, pairs[i].target, pairs[i].replacement, &counts[i]);
    return result;
}

TEST_P(Utf8OnePairOverLongTexts, MatchesTheModel) {
    Random random(20);
    const std::vector<std::string> denseTargets = {"a", "aa", "A{", "{", "α", "Ａ", "ⅰ", "р", "é", "Σσ"};
    // with the characters made of one form's bytes mixed with the other's: Ѐ Ѡ (Р р), ！ ｡ (Ａ ａ), ϣ (Σ σ)
    const std::vector<std::string> densePieces = {"a", "A", "a{", "aa", "α", "Α",  "ａ", "Ａ", "ⅰ", "Ⅰ", "р",
                                                  "Р", "ѐ", "é",  "Ѐ",  "Ѡ", "！", "｡",  "ϣ",  "σ", "Σ"};
    for (int round = 0; round < 800; ++round) {
        std::string text;
        const bool dense = random.OneIn(3);
        while (text.size() < 300 + random.Below(3000)) {
            if (random.OneIn(8))
                text.append(1 + random.Below(150), "\x80\xBF\xE3\xF0"[random.Below(4)]);
            else if (dense && random.OneIn(2))
                text += densePieces[random.Below(densePieces.size())];
            else
                text += random.Text(1 + random.Below(30));
        }
        std::vector<ReplacePair> pairs(1 + (round % 4 == 3));
        for (ReplacePair& pair : pairs) {
            pair.target = dense && random.OneIn(2) ? denseTargets[random.Below(denseTargets.size())]
                                                   : random.Target(text);
            pair.replacement = random.Text(random.Below(3));
            if (random.OneIn(4)) pair.replacement = std::string(33 + random.Below(300), 'R');
            if (random.OneIn(3)) pair.replacement = std::string(pair.target.size(), 'S');
        }
        std::vector<std::size_t> want, got;
        const std::string expected = OnePairModel(text, pairs, want);
        const std::string before = random.OneIn(2) ? "kept" : "";
        std::string out = before;
        RewriteStream::RewriteAll(text, pairs, out, &got, RewriteStream::kDefaultChunk, kUtf8);
        ASSERT_EQ(out, before + expected)
            << ::testing::PrintToString(text) << " target " << ::testing::PrintToString(pairs[0].target);
        ASSERT_EQ(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(VectorWidths, Utf8OnePairOverLongTexts, testing::Values(2, 1, 0),
                         vectorwidth::WidthName);

// Matches packed so that one runs across every edge of a 32- and 64-byte block, whatever the length of
// the text: each target's small form repeated after 0 to 63 bytes of other text, which holds invalid
// bytes right before the first match. Replacements shorter, longer and as long as the target.
using Utf8MatchesAcrossBlockEdges = vectorwidth::VectorWidth;

TEST_P(Utf8MatchesAcrossBlockEdges, MatchTheModel) {
    struct Case {
        std::string target, small;
    };
    const Case cases[] = {{"A{", "a{"}, {"ΑΒ", "αβ"}, {"Ａ", "ａ"}, {"Р", "р"}, {"😀", "😀"}, {"É=", "é="}};
    for (const Case& c : cases) {
        for (std::size_t shift = 0; shift < 64; ++shift) {
            for (const std::size_t repeats : {std::size_t{40}, std::size_t{41}, std::size_t{97}}) {
                std::string text(shift, 'x');
                if (shift >= 2) text.replace(shift - 2, 2, "\xE3\x81");  // a cut character before a match
                for (std::size_t i = 0; i < repeats; ++i) text += c.small;
                for (const std::string& replacement : {std::string("S1"), std::string(c.target.size(), 'S'),
                                                       std::string("#"), std::string(40, 'L')}) {
                    std::size_t want = 0;
                    const std::string expected =
                        utf8reference::ReplaceAllIgnoringCase(text, c.target, replacement, &want);
                    std::vector<std::size_t> got;
                    std::string out;
                    RewriteStream::RewriteAll(text, {{c.target, replacement}}, out, &got,
                                              RewriteStream::kDefaultChunk, kUtf8);
                    ASSERT_EQ(out, expected) << c.target << " shift " << shift << " repeats " << repeats
                                             << " replacement " << replacement;
                    ASSERT_EQ(got, std::vector<std::size_t>{want});
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VectorWidths, Utf8MatchesAcrossBlockEdges, testing::Values(2, 1, 0),
                         vectorwidth::WidthName);

// The output string grown many times over while the pass runs, and a text that shrinks to nothing.
using Utf8OutputGrowing = vectorwidth::VectorWidth;

TEST_P(Utf8OutputGrowing, MatchesTheModel) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += i % 7 == 0 ? "\xCE" : i % 3 == 0 ? "α" : "aA";
    for (const auto& [target, replacement] : std::vector<std::pair<std::string, std::string>>{
             {"a", std::string(300, 'R')}, {"Α", "ωωω"}, {"a", ""}, {"aa", "b"}}) {
        std::size_t want = 0;
        const std::string expected = utf8reference::ReplaceAllIgnoringCase(text, target, replacement, &want);
        std::vector<std::size_t> got;
        std::string out;
        RewriteStream::RewriteAll(text, {{target, replacement}}, out, &got, RewriteStream::kDefaultChunk,
                                  kUtf8);
        ASSERT_EQ(out, expected) << target;
        ASSERT_EQ(got, std::vector<std::size_t>{want});
    }
}

INSTANTIATE_TEST_SUITE_P(VectorWidths, Utf8OutputGrowing, testing::Values(2, 1, 0), vectorwidth::WidthName);

// Runs of pairs that cannot interact, searched in one pass: every run of two pairs or more taken so
// (PartsTogether(2)), on lists of whole characters of every folding kind, tags of one shape, pairs
// built to interact (a replacement that makes a later target, targets that hold or overlap each other),
// over short texts, streams of tiny pieces and chunks, and long texts.
class Utf8Runs : public testing::Test {
protected:
    void SetUp() override { RewriteStream::PartsTogether(2); }
    void TearDown() override { RewriteStream::PartsTogether(0); }
};

std::vector<std::string> RunLines(Random& random, const std::string& text, std::size_t n) {
    static const std::vector<std::string> pieces = {"a", "b", "A", "{$", "}",  "α", "Σ", "σ", "ａ", "Ａ",
                                                    "ⅰ", "р", "Ѐ", "あ", "漢", "😀", "é", "ς", "=",  "x"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < n; ++i) {
        std::string target, replacement;
        switch (random.Below(4)) {
            case 0:  // a tag
                target = "{$t";
                target += std::to_string(random.Below(30));
                target += "}";
                replacement = random.OneIn(2) ? std::string("v").append(std::to_string(i)) : "値";
                break;
            case 1:  // whole characters
                for (std::size_t k = 1 + random.Below(3); k > 0; --k)
                    target += pieces[random.Below(pieces.size())];
                for (std::size_t k = random.Below(3); k > 0; --k)
                    replacement += pieces[random.Below(pieces.size())];
                break;
            default:
                target = random.Target(text);
                replacement = random.Text(random.Below(3));
                break;
        }
        std::erase(target, '=');
        std::erase(replacement, '=');
        lines.push_back(target + "=" + replacement);
    }
    return lines;
}

std::string RunText(Random& random, std::size_t pieces) {
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i)
        text += random.OneIn(4) ? "{$t" + std::to_string(random.Below(30)) + "}" : random.Text(1);
    return text;
}

TEST_F(Utf8Runs, ListsCutIntoRunsMatchTheModel) {
    Random random(2018);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RunText(random, random.Below(40));
        const auto lines = RunLines(random, text, 2 + random.Below(12));
        std::vector<std::size_t> want, got;
        const std::string expected = utf8reference::RewriteText(text, lines, &want);
        SCOPED_TRACE(::testing::PrintToString(text) + " " + ::testing::PrintToString(lines));
        ASSERT_EQ(RewriteText(text, lines, &got, kUtf8), expected);
        ASSERT_EQ(got, want);
        const std::size_t chunk = round % 3 == 0 ? RewriteStream::kDefaultChunk : 1 + random.Below(7);
        ASSERT_EQ(Streamed(text, lines, chunk, random, &got), expected);
        ASSERT_EQ(got, want);
    }
}

TEST_F(Utf8Runs, LongTextsMatchTheModel) {
    Random random(2019);
    for (int round = 0; round < 12; ++round) {
        const std::string text = RunText(random, 3000 + random.Below(20000));
        const auto lines = RunLines(random, text, 10 + random.Below(40));
        std::vector<std::size_t> want, got;
        const std::string expected = utf8reference::RewriteText(text, lines, &want);
        SCOPED_TRACE(round);
        for (const std::size_t chunk : {std::size_t{64}, std::size_t{333}, RewriteStream::kDefaultChunk}) {
            ASSERT_EQ(Streamed(text, lines, chunk, random, &got), expected);
            ASSERT_EQ(got, want);
        }
        ASSERT_EQ(RewriteText(text, lines, &got, kUtf8), expected);
        ASSERT_EQ(got, want);
    }
}

// Which pairs a run takes: the listed lists, cut as the conservative analysis cuts them.
TEST(Utf8RunsOfPairs, CutsWherePairsMayInteract) {
    struct Case {
        std::vector<ReplacePair> pairs;
        std::vector<std::vector<std::size_t>> runs;
    };
    const Case cases[] = {
        {{{"{$a}", "1"}, {"{$b}", "2"}, {"{$c}", "3"}}, {{0, 1, 2}}},
        {{{"{$a}", "x"}, {"X", "y"}}, {{0}, {1}}},        // the replacement makes the later target
        {{{"ab", "1"}, {"bc", "2"}}, {{0}, {1}}},         // an end of one is the start of the other
        {{{"abc", "1"}, {"B", "2"}}, {{0}, {1}}},         // one holds the other
        {{{"α", "1"}, {"", "2"}, {"Σ", "σ"}}, {{0, 2}}},  // an empty target takes no part
        {{{"a", ""}, {"b", "2"}}, {{0}, {1}}},            // a deletion stays alone
        {{{"\xE3\x81", "1"}, {"b", "2"}, {"c", "3"}}, {{0}, {1, 2}}},  // an invalid byte stays alone
        {{{"ⅰ", "Ⅱ"}, {"ⅱ", "2"}}, {{0}, {1}}},                        // Ⅱ folds as ⅱ does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairs[0].target);
        EXPECT_EQ(Utf8RunsOfPairs(c.pairs), c.runs);
    }
}

TEST(Utf8Rewrite, ListedCases) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        const char* result;
    };
    const Case cases[] = {
        // the issue's own case: "{" after a character whose last byte CP932 would take for a lead byte
        {"あ{$title}", {"{$title}=題"}, "あ題"},
        {"ＡＢＣａｂｃabcABC", {"ａｂｃ=x", "ABC=y"}, "xxyy"},
        {"ΑΒΓαβγ", {"αβγ=g"}, "gg"},
        {"Σσς", {"σ=s"}, "ssς"},  // the final sigma does not fold
        {"ЁёЖж", {"ё=e", "Ж=zh"}, "eezhzh"},
        {"Ⅻⅰⅱ Ⅰ", {"Ⅰ=1"}, "Ⅻ1ⅱ 1"},
        {"あアｱ", {"あ=x"}, "xアｱ"},  // kana kinds and widths stay apart
        {"ıI\xE2\x84\xAAk\xE2\x84\xA6ω",
         {"i=x", "k=y", "ω=z"},
         "ıx\xE2\x84\xAAy\xE2\x84\xA6z"},  // letters whose cases differ in length do not fold
        {"\xE3\x81\x82\xE3\x81", {"\xE3\x81=x"}, "\xE3\x81\x82x"},  // never inside a character
        {"\xE3\x81\x82\x81\x82", {"\x81\x82=x"}, "\xE3\x81\x82x"},
        {"\xC3\xA9\xC3", {"\xC3=x"}, "\xC3\xA9x"},
        {"aaa", {"aa=a"}, "aa"},
        {"{$a}{$A}", {"{$a}=1", "{$A}=2"}, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RewriteText(c.text, c.lines, nullptr, kUtf8), c.result);
        EXPECT_EQ(utf8reference::RewriteText(c.text, c.lines), c.result);
    }
}

TEST(Utf8Find, MatchesAsTheRewriteDoes) {
    Random random(7);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = random.Text(random.Below(30));
        const std::string target = random.Target(text);
        // The model's first match is the one its replacement would begin with.
        const std::string marked = utf8reference::ReplaceAllIgnoringCase(text, target, std::string(1, '\0'));
        const std::size_t want = marked.find('\0');
        SCOPED_TRACE(::testing::PrintToString(text) + " " + ::testing::PrintToString(target));
        bool wrapped = true;
        EXPECT_EQ(FindIgnoringCase(text, target, 0, &wrapped, kUtf8), want);
        EXPECT_FALSE(wrapped);
    }
    bool wrapped = false;
    EXPECT_EQ(FindIgnoringCase("Ωx ωx", "ωX", 1, &wrapped, kUtf8), 4u);
    EXPECT_EQ(FindIgnoringCase("Ωx ωx", "ωX", 5, &wrapped, kUtf8), 0u);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(FindIgnoringCase("\xE3\x81\x82", "\x81", 0, nullptr, kUtf8), std::string_view::npos);
}

TEST(Utf8Tags, FoundAfterAnyCharacter) {
    // In CP932 the last byte of "あ" (E3 81 82) followed by "{" reads as a double-byte character.
    const std::string text = "あ{$title}\xE3\x81{$名前}ア{$x\r\ny}\xF0{$end";
    std::size_t pos = 0;
    std::string name;
    std::vector<std::string> names;
    while (NextTag(text, pos, name, kUtf8)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"title", "名前", "", "end"}));

    PairList pairs;
    ListTags(text, pairs, kUtf8);
    EXPECT_EQ(pairs.Lines(), (std::vector<std::string>{"{$title}= ", "{$名前}= ", "{$end}= "}));
}

}  // namespace
