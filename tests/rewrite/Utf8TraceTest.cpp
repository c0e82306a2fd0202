// The UTF-8 rewrite watched pair after pair gives byte for byte what the separate calls give: the
// result and counts of the model, the refused matches of CountPairs, the changed places of
// ChangedRanges; a text cut into blocks of 1 to 64 bytes (so that characters, invalid bytes, tags and
// matches meet every edge) gives what the whole text gives; and the window's call takes it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rewrite/RewriteChanges.h"
#include "rewrite/RewriteOutcome.h"
#include "rewrite/RewriteReport.h"
#include "rewrite/RewriteTrace.h"
#include "tests/rewrite/Utf8RandomText.h"
#include "tests/rewrite/Utf8ReferenceModel.h"
#include "tests/support/Printing.h"

using namespace kotobane;

namespace {

using utf8random::kUtf8;
using utf8random::Random;

// The trace against the model's result and counts and the separate calls' refused matches and
// changed places.
void ExpectSeparateCalls(const std::string& text, const std::vector<std::string>& lines,
                         const RewriteTrace& got) {
    std::vector<std::size_t> counts;
    ASSERT_EQ(got.result, utf8reference::RewriteText(text, lines, &counts));
    const std::vector<PairOutcome> pairs = CountPairs(text, lines, nullptr, kUtf8);
    ASSERT_EQ(got.pairs.size(), lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(got.pairs[k].count, counts[k]) << "pair " << k;
        EXPECT_EQ(got.pairs[k].refused, pairs[k].refused) << "pair " << k;
    }
    EXPECT_EQ(got.changes, ChangedRanges(text, lines, nullptr, kUtf8));
}

void ExpectSameTrace(const RewriteTrace& got, const RewriteTrace& want) {
    ASSERT_EQ(got.result, want.result);
    EXPECT_EQ(got.changes, want.changes);
    ASSERT_EQ(got.pairs.size(), want.pairs.size());
    for (std::size_t k = 0; k < want.pairs.size(); ++k) {
        EXPECT_EQ(got.pairs[k].count, want.pairs[k].count) << "pair " << k;
        EXPECT_EQ(got.pairs[k].refused, want.pairs[k].refused) << "pair " << k;
    }
}

TEST(Utf8Trace, BlocksGiveWhatTheSeparateCallsGive) {
    Random random(2026);
    const std::size_t blocks[] = {1, 2, 3, 5, 8, 16, 64};
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random.Text(random.Below(60));
        const std::vector<std::string> lines = random.PairLines(text, random.Below(5));
        const std::string where = "round " + std::to_string(round) + ": " + testsupport::Escaped(text) +
                                  " by " + testsupport::Escaped(lines);
        RewriteTrace whole;
        ASSERT_TRUE(TraceRewrite(text, lines, true, {}, whole, 0, kUtf8));
        ExpectSeparateCalls(text, lines, whole);
        if (testing::Test::HasFailure()) FAIL() << where;
        for (const std::size_t block : blocks) {
            RewriteTrace inBlocks;
            ASSERT_TRUE(TraceRewrite(text, lines, true, {}, inBlocks, block, kUtf8));
            ExpectSameTrace(inBlocks, whole);
            if (testing::Test::HasFailure()) FAIL() << where << ", blocks of " << block;
        }
        RewriteTrace noChanges;
        ASSERT_TRUE(TraceRewrite(text, lines, false, {}, noChanges, 8, kUtf8));
        EXPECT_EQ(noChanges.result, whole.result) << where;
        EXPECT_TRUE(noChanges.changes.empty()) << where;
    }
}

// Texts of a few hundred kilobytes, searched a vector at a time and cut into blocks of the default
// size and of 4 KB; a target longer than the blocks allow takes the whole text at once.
TEST(Utf8Trace, LongTextsAgreeWithTheSeparateCalls) {
    Random random(48);
    for (int round = 0; round < 6; ++round) {
        std::string text;
        while (text.size() < 150'000 + static_cast<std::size_t>(round) * 50'000)
            text += random.Text(1 + random.Below(40)) + (random.OneIn(2) ? "\n" : "");
        std::vector<std::string> lines = random.PairLines(text, 2 + random.Below(6));
        lines.push_back("{$=<");
        if (round == 5) lines.push_back(text.substr(1000, 300) + "=long");
        SCOPED_TRACE("round " + std::to_string(round));
        RewriteTrace byDefault;
        ASSERT_TRUE(TraceRewrite(text, lines, true, {}, byDefault, kTraceBlock, kUtf8));
        ExpectSeparateCalls(text, lines, byDefault);
        RewriteTrace small;
        ASSERT_TRUE(TraceRewrite(text, lines, true, {}, small, 4096, kUtf8));
        ExpectSameTrace(small, byDefault);
    }
}

// Each kind of edge that makes the blocks give way to the whole text: a character, a match or a
// refused match over the edge, made by the text or by a replacement.
TEST(Utf8Trace, EdgesThatMatter) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string filler(40, 'x');
    const Case cases[] = {
        {"a match over the edge", filler + "ABCD" + filler, {"abcd=1"}},
        {"a refused match over the edge", filler + "あ\xE3\x81" + filler, {"\x81\x82\xE3=2"}},
        {"a replacement that joins a character over the edge, a match after it",
         filler + "Q\x81\x82" + filler,
         {"q=\xE3", "\x81\x82=5"}},
        {"a replacement that joins a character over the edge, a match before it",
         filler + "Q\x81\x82" + filler,
         {"q=\xE3", "\xE3=6"}},
        {"a replacement that joins a match over the edge", filler + "Q" + "B" + filler, {"q=A", "ab=3"}},
        {"invalid bytes beside whole characters", filler + "ああ" + filler, {"\xE3\x81=", "\x82\x82=4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RewriteTrace whole;
        ASSERT_TRUE(TraceRewrite(c.text, c.lines, true, {}, whole, 0, kUtf8));
        ExpectSeparateCalls(c.text, c.lines, whole);
        for (std::size_t block = 1; block <= 48; ++block) {
            RewriteTrace inBlocks;
            ASSERT_TRUE(TraceRewrite(c.text, c.lines, true, {}, inBlocks, block, kUtf8));
            ExpectSameTrace(inBlocks, whole);
            if (testing::Test::HasFailure()) FAIL() << "blocks of " << block;
        }
    }
}

// The window's call takes the same pass for a UTF-8 text (its progress: RewriteOutcomeTest.cpp).
TEST(Utf8Trace, RewriteWithReportTakesIt) {
    Random random(5);
    std::string text;
    while (text.size() < 300'000) text += random.Text(30) + "\r\n";
    const std::vector<std::string> lines = {"{$a}=x", "α=β", "b=ア", "\xE3\x81=c", "\r\n=\n"};
    const std::optional<RewriteOutcome> got = RewriteWithReport(text, lines, kUtf8);
    ASSERT_TRUE(got);
    ExpectSeparateCalls(text, lines, RewriteTrace{got->result, got->pairs, got->changes});
    const std::vector<LeftoverTag> tags = LeftoverTags(got->result, kUtf8);
    ASSERT_EQ(got->leftoverTags.size(), tags.size());
    for (std::size_t k = 0; k < tags.size(); ++k) EXPECT_EQ(got->leftoverTags[k].offset, tags[k].offset);
}

}  // namespace
