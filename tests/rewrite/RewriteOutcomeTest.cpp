// The rewrite with its report in one call: constructed cases, every part against the separate calls
// and the plain model on random CP932 texts short and long, and its progress, which can stop it (also
// on UTF-8 texts).

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "rewrite/LinePieces.h"
#include "rewrite/Rewrite.h"
#include "rewrite/RewriteOutcome.h"
#include "tests/rewrite/ReferenceModel.h"
#include "tests/rewrite/Utf8RandomText.h"
#include "tests/rewrite/Utf8ReferenceModel.h"
#include "tests/support/Printing.h"

using namespace kotobane;

namespace {

using Ranges = std::vector<ChangedRange>;

// Pieces rich in double-byte characters whose trail bytes are ASCII ("\", "{", "}", "$", letters),
// tags, Roman numerals, lone lead bytes and line breaks of every kind.
const std::vector<std::string> kPieces = {
    "a",        "B",        "\\",       "{$",       "}",        "{$a}",     "{$B}",     "$",
    "\r\n",     "\r",       "\n",       " ",        "\x95\x5C", "\x83\x41", "\x83\x61", "\x82\x7B",
    "\x82\x81", "\x82\x60", "\x81\x7D", "\x89\x24", "\x87\x54", "\xFA\x40", "\xB1",     "\x83",
};

class Random {
public:
    explicit Random(unsigned seed) : FEngine(seed) {}
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(FEngine); }
    std::string Text(std::size_t pieces) {
        std::string s;
        for (std::size_t i = 0; i < pieces; ++i) s += kPieces[Below(kPieces.size())];
        return s;
    }
    std::vector<std::string> Lines(std::size_t count) {
        std::vector<std::string> lines;
        for (std::size_t k = 0; k < count; ++k) lines.push_back(Text(1 + Below(2)) + "=" + Text(Below(3)));
        return lines;
    }

private:
    std::mt19937 FEngine;
};

// Every part of the outcome as the separate calls give it.
void ExpectSameAsSeparateCalls(const std::string& text, const std::vector<std::string>& lines,
                               const RewriteOutcome& got, TextEncoding encoding = TextEncoding::Cp932) {
    std::string result;
    const std::vector<PairOutcome> pairs = CountPairs(text, lines, &result, encoding);
    ASSERT_EQ(got.result, result);
    ASSERT_EQ(got.pairs.size(), pairs.size());
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        EXPECT_EQ(got.pairs[k].count, pairs[k].count) << "pair " << k;
        EXPECT_EQ(got.pairs[k].refused, pairs[k].refused) << "pair " << k;
    }
    EXPECT_EQ(got.changes, ChangedRanges(text, lines, nullptr, encoding));
    const std::vector<LeftoverTag> tags = LeftoverTags(result, encoding);
    ASSERT_EQ(got.leftoverTags.size(), tags.size());
    for (std::size_t k = 0; k < tags.size(); ++k) {
        EXPECT_EQ(got.leftoverTags[k].tag, tags[k].tag);
        EXPECT_EQ(got.leftoverTags[k].line, tags[k].line);
        EXPECT_EQ(got.leftoverTags[k].offset, tags[k].offset);
    }
    const std::vector<PairInteraction> interactions = FindInteractions(lines, encoding);
    ASSERT_EQ(got.interactions.size(), interactions.size());
    for (std::size_t k = 0; k < interactions.size(); ++k) {
        EXPECT_EQ(got.interactions[k].kind, interactions[k].kind);
        EXPECT_EQ(got.interactions[k].first, interactions[k].first);
        EXPECT_EQ(got.interactions[k].second, interactions[k].second);
        EXPECT_EQ(got.interactions[k].explanation, interactions[k].explanation);
    }
}

TEST(RewriteWithReport, Cases) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
        std::string result;
        std::vector<std::size_t> counts, refused;
        Ranges changes;
        std::vector<std::string> tags;
        std::size_t interactions;
    };
    const Case cases[] = {
        {"tags filled, one made and filled, one left",
         "{$a}\r\n{$c}",
         {"{$a}=x{$b}", "{$b}=y", "zzz=w"},
         "xy\r\n{$c}",
         {1, 1, 0},
         {0, 0, 0},
         {{0, 2}},
         {"{$c}"},
         1},
        {"a match on a trail byte refused", "\x95\x5C\\", {"\\=/"}, "\x95\x5C/", {1}, {1}, {{2, 3}}, {}, 0},
        {"a tag opened in a trail byte is neither replaced nor left",
         "\x82{$a}",
         {"{$a}=v"},
         "\x82{$a}",
         {0},
         {1},
         {},
         {},
         0},
        {"a replacement that makes a tag",
         "x-x",
         {"X={$new}"},
         "{$new}-{$new}",
         {2},
         {0},
         {{0, 6}, {7, 13}},
         {"{$new}", "{$new}"},
         0},
        {"the same bytes change nothing", "abc", {"abc=abc"}, "abc", {1}, {0}, {}, {}, 0},
        {"an empty text", "", {"a=b", "=c"}, "", {0, 0}, {0, 0}, {}, {}, 0},
        {"no pairs", "{$t}", {}, "{$t}", {}, {}, {}, {"{$t}"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RewriteOutcome> got = RewriteWithReport(c.text, c.lines);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->result, c.result);
        ASSERT_EQ(got->pairs.size(), c.lines.size());
        for (std::size_t k = 0; k < c.lines.size(); ++k) {
            EXPECT_EQ(got->pairs[k].count, c.counts[k]) << "pair " << k;
            EXPECT_EQ(got->pairs[k].refused, c.refused[k]) << "pair " << k;
        }
        EXPECT_EQ(got->changes, c.changes);
        std::vector<std::string> tags;
        for (const LeftoverTag& t : got->leftoverTags) tags.push_back(t.tag);
        EXPECT_EQ(tags, c.tags);
        EXPECT_EQ(got->interactions.size(), c.interactions);
        ExpectSameAsSeparateCalls(c.text, c.lines, *got);
    }
}

TEST(RewriteWithReport, AgreesWithTheSeparateCallsOnRandomTexts) {
    Random random(1717);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = random.Text(random.Below(60));
        const std::vector<std::string> lines = random.Lines(random.Below(5));
        const std::optional<RewriteOutcome> got = RewriteWithReport(text, lines);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->result, reference::RewriteText(text, lines)) << testsupport::Escaped(text);
        ExpectSameAsSeparateCalls(text, lines, *got);
        if (testing::Test::HasFailure()) FAIL() << "round " << round << ": " << testsupport::Escaped(text);
    }
}

// Texts of a few hundred kilobytes, long enough to be worked on in blocks and searched in segments:
// the result and the counts are the plain model's.
TEST(RewriteWithReport, LongTextsMatchTheModel) {
    Random random(64);
    for (int round = 0; round < 6; ++round) {
        std::string text;
        while (text.size() < 300'000 + static_cast<std::size_t>(round) * 100'000)
            text += random.Text(1 + random.Below(40)) + "\r\n";
        const std::vector<std::string> lines = random.Lines(2 + random.Below(6));
        const std::optional<RewriteOutcome> got = RewriteWithReport(text, lines);
        ASSERT_TRUE(got);
        std::vector<std::size_t> counts;
        ASSERT_EQ(got->result, reference::RewriteText(text, lines, &counts)) << round;
        for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(got->pairs[k].count, counts[k]) << round;
    }
}

// A list of `count` random lines that can run line by line: no target with a line feed, nothing that
// ends in a lone lead byte.
std::vector<std::string> LinewiseLines(Random& random, std::size_t count) {
    std::vector<std::string> lines;
    while (lines.size() < count) {
        std::vector<std::string> line = random.Lines(1);
        if (LineCascade(line).Applies()) lines.push_back(line[0]);
    }
    return lines;
}

// Lines of random pieces, each ended by a line break, up to `bytes`.
std::string LinedText(Random& random, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += random.Text(1 + random.Below(60)) + (random.Below(3) ? "\r\n" : "\n");
    return text;
}

// Lists long enough to go line by line, on texts of several pieces (two threads): every part as the
// separate calls give it, pair after pair over the whole text. A long list with a target that holds a
// line feed cannot go line by line and gives the same all the same.
TEST(RewriteWithReport, LongListsMatchTheSeparateCalls) {
    Random random(2020);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string text = LinedText(random, kLinePiece + 100'000);
        std::vector<std::string> lines = LinewiseLines(random, kLinePiecePairs);
        if (round == 1) lines.insert(lines.begin() + 5, "\r\n=\n");
        ASSERT_EQ(LineCascade(lines).Applies(), round == 0);
        const std::optional<RewriteOutcome> got = RewriteWithReport(text, lines);
        ASSERT_TRUE(got);
        ExpectSameAsSeparateCalls(text, lines, *got);
    }
    // Short texts against the plain model, with lists that interact.
    for (int round = 0; round < 150; ++round) {
        const std::string text = LinedText(random, random.Below(400));
        const std::vector<std::string> lines = LinewiseLines(random, kLinePiecePairs + random.Below(20));
        const std::optional<RewriteOutcome> got = RewriteWithReport(text, lines);
        ASSERT_TRUE(got);
        std::vector<std::size_t> counts;
        ASSERT_EQ(got->result, reference::RewriteText(text, lines, &counts)) << testsupport::Escaped(text);
        for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(got->pairs[k].count, counts[k]) << k;
        ExpectSameAsSeparateCalls(text, lines, *got);
        if (testing::Test::HasFailure()) FAIL() << "round " << round << ": " << testsupport::Escaped(text);
    }
}

TEST(RewriteWithReport, LongListsMatchTheSeparateCallsInUtf8) {
    utf8random::Random random(88);
    const auto linewise = [&](const std::string& text, std::size_t count) {
        std::vector<std::string> lines = random.PairLines(text, count);
        for (std::string& line : lines) {
            const std::size_t at = line.find('=');
            line.resize(at);
            std::erase(line, '\n');
            line += "=";
            line += random.Text(random.Below(3));
        }
        return lines;
    };
    {
        std::string text;
        while (text.size() < kLinePiece + 100'000) text += random.Text(1 + random.Below(50)) + "\n";
        const std::vector<std::string> lines = linewise(text, kLinePiecePairs);
        ASSERT_TRUE(LineCascade(lines, TextEncoding::Utf8).Applies());
        const std::optional<RewriteOutcome> got = RewriteWithReport(text, lines, TextEncoding::Utf8);
        ASSERT_TRUE(got);
        ExpectSameAsSeparateCalls(text, lines, *got, TextEncoding::Utf8);
    }
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (std::size_t k = random.Below(8); k > 0; --k) text += random.Text(random.Below(30)) + "\n";
        const std::vector<std::string> lines = linewise(text, kLinePiecePairs + random.Below(20));
        const std::optional<RewriteOutcome> got = RewriteWithReport(text, lines, TextEncoding::Utf8);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->result, utf8reference::RewriteText(text, lines)) << testsupport::Escaped(text);
        ExpectSameAsSeparateCalls(text, lines, *got, TextEncoding::Utf8);
        if (testing::Test::HasFailure()) FAIL() << "round " << round << ": " << testsupport::Escaped(text);
    }
}

// In either encoding.
TEST(RewriteWithReport, ProgressTellsAndStops) {
    struct Input {
        TextEncoding encoding;
        std::string text;
        std::vector<std::string> lines;
    };
    Input inputs[] = {
        {TextEncoding::Cp932, {}, {"{$a}=x", "\\=/", "B=\x83\x41", "\x82\x81=c", "\r\n=\n"}},
        {TextEncoding::Utf8, {}, {"{$a}=x", "α=β", "b=ア", "\xE3\x81=c", "\r\n=\n"}},
    };
    Random random(3);
    utf8random::Random utf8(5);
    for (Input& in : inputs)
        while (in.text.size() < (6u << 20))
            in.text += (in.encoding == TextEncoding::Utf8 ? utf8.Text(30) : random.Text(30)) + "\r\n";
    const std::vector<std::string>& shortList = inputs[0].lines;
    // Long enough to go line by line, in pieces on two threads.
    std::vector<std::string> longList = LinewiseLines(random, kLinePiecePairs);
    longList.insert(longList.end(), shortList.begin(), shortList.end() - 1);
    ASSERT_TRUE(LineCascade(longList).Applies());
    const std::string fewPieces =
        inputs[0].text.substr(0, LinePieceEnd(inputs[0].text, 0, 2 * kLinePiece + 1000));
    struct Case {
        std::string name;
        TextEncoding encoding;
        const std::vector<std::string>& lines;
        const std::string& text;
        std::size_t stopAt;  // the call that returns false; 0: none does
    };
    std::vector<Case> cases;
    for (const Input& in : inputs) {
        const std::string kind = in.encoding == TextEncoding::Utf8 ? ", UTF-8" : ", CP932";
        cases.push_back({"runs through" + kind, in.encoding, in.lines, in.text, 0});
        cases.push_back({"stopped at once" + kind, in.encoding, in.lines, in.text, 1});
        cases.push_back({"stopped on the way" + kind, in.encoding, in.lines, in.text, 3});
    }
    cases.push_back({"a long list runs through", TextEncoding::Cp932, longList, fewPieces, 0});
    cases.push_back({"a long list stopped at once", TextEncoding::Cp932, longList, fewPieces, 1});
    cases.push_back({"a long list stopped on the way", TextEncoding::Cp932, longList, fewPieces, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string>& lines = c.lines;
        const std::string& text = c.text;
        std::vector<std::size_t> done;
        const auto progress = [&](std::size_t d, std::size_t total) {
            EXPECT_EQ(total, text.size());
            EXPECT_LE(d, total);
            if (!done.empty()) {
                EXPECT_GE(d, done.back());
            }
            done.push_back(d);
            return done.size() != c.stopAt;
        };
        const std::optional<RewriteOutcome> got = RewriteWithReport(text, lines, c.encoding, progress);
        if (c.stopAt == 0) {
            ASSERT_TRUE(got);
            EXPECT_EQ(got->result, RewriteText(text, lines, nullptr, c.encoding));
            // Every few megabytes of the work, not only at the ends; a long list after each piece the
            // calling thread ran, which is at least one.
            EXPECT_GT(done.size(), &lines == &longList ? 2u : 4u);
            EXPECT_EQ(done.back(), text.size());
        } else {
            EXPECT_FALSE(got);
            EXPECT_EQ(done.size(), c.stopAt);  // not called again once it said stop
        }
    }
}

}  // namespace

// The rows' notes are kept for the next rewrite by the same list: whether found ahead (PrepareRowNotes)
// or by an earlier rewrite, a rewrite gets the notes of its own lines in its own encoding.
TEST(RewriteWithRowNotes, KeptNotesAreThoseOfTheSameListAndEncoding) {
    const auto tips = [](const std::vector<RowInteractions>& rows) {
        std::vector<std::string> shown;
        for (const RowInteractions& row : rows)
            shown.push_back(RowInteractionTip(row) + "/" + std::to_string(row.moreRows) +
                            (row.atLeast ? "+" : ""));
        return shown;
    };
    // Each row's replacement is the next row's target; the other list breaks the chain at row 10.
    std::vector<std::string> chain;
    for (std::size_t k = 0; k < kLinePiecePairs + 6; ++k)
        chain.push_back("{$t" + std::to_string(k) + "}={$t" + std::to_string(k + 1) + "}");
    std::vector<std::string> broken = chain;
    broken[10] = "{$t10}=plain";
    ASSERT_NE(tips(RowInteractionNotes(chain)), tips(RowInteractionNotes(broken)));
    const std::string text = "{$t0} {$t9}\n{$t10}\n";
    struct Step {
        const std::vector<std::string>* lines;
        TextEncoding encoding;
        bool prepared;  // found ahead
    };
    const Step steps[] = {
        {&chain, TextEncoding::Cp932, true},   {&chain, TextEncoding::Cp932, false},
        {&broken, TextEncoding::Cp932, false}, {&chain, TextEncoding::Utf8, false},
        {&broken, TextEncoding::Cp932, true},  {&chain, TextEncoding::Cp932, false},
    };
    ForgetRowNotes();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.lines == &chain ? "chain" : "broken");
        if (step.prepared) PrepareRowNotes(*step.lines, step.encoding);
        const std::optional<RewriteOutcome> got = RewriteWithRowNotes(text, *step.lines, step.encoding);
        ASSERT_TRUE(got);
        EXPECT_EQ(tips(got->rowInteractions), tips(RowInteractionNotes(*step.lines, step.encoding)));
    }
    ForgetRowNotes();
}
