// The UTF-8 rewrite watched pair after pair gives byte for byte what the separate calls give: the
// result and counts of the model, the refused matches of CountPairs, the changed places of
// ChangedRanges; a text cut into blocks of 1 to 64 bytes (so that characters, invalid bytes, tags and
// matches meet every edge) gives what the whole text gives; and the window's call tells its progress
// and can be stopped on a UTF-8 text as on a CP932 one.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rewrite/RewriteChanges.h"
#include "rewrite/RewriteOutcome.h"
#include "rewrite/RewriteReport.h"
#include "rewrite/Utf8Trace.h"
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

TEST(Utf8TraceRewrite, BlocksGiveWhatTheSeparateCallsGive) {
    Random random(2026);
    const std::size_t blocks[] = {1, 2, 3, 5, 8, 16, 64};
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random.Text(random.Below(60));
        const std::vector<std::string> lines = random.PairLines(text, random.Below(5));
        const std::string where = "round " + std::to_string(round) + ": " + testsupport::Escaped(text) +
                                  " by " + testsupport::Escaped(lines);
        RewriteTrace whole;
        ASSERT_TRUE(Utf8TraceRewrite(text, lines, true, {}, whole, 0));
        ExpectSeparateCalls(text, lines, whole);
        if (testing::Test::HasFailure()) FAIL() << where;
        for (const std::size_t block : blocks) {
            RewriteTrace inBlocks;
            ASSERT_TRUE(Utf8TraceRewrite(text, lines, true, {}, inBlocks, block));
            ExpectSameTrace(inBlocks, whole);
            if (testing::Test::HasFailure()) FAIL() << where << ", blocks of " << block;
        }
        RewriteTrace noChanges;
        ASSERT_TRUE(Utf8TraceRewrite(text, lines, false, {}, noChanges, 8));
        EXPECT_EQ(noChanges.result, whole.result) << where;
        EXPECT_TRUE(noChanges.changes.empty()) << where;
    }
}

// Texts of a few hundred kilobytes, searched a vector at a time and cut into blocks of the default
// size and of 4 KB; a target longer than the blocks allow takes the whole text at once.
TEST(Utf8TraceRewrite, LongTextsAgreeWithTheSeparateCalls) {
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
        ASSERT_TRUE(Utf8TraceRewrite(text, lines, true, {}, byDefault));
        ExpectSeparateCalls(text, lines, byDefault);
        RewriteTrace small;
        ASSERT_TRUE(Utf8TraceRewrite(text, lines, true, {}, small, 4096));
        ExpectSameTrace(small, byDefault);
    }
}

// Each kind of edge that makes the blocks give way to the whole text: a character, a match or a
// refused match over the edge, made by the text or by a replacement.
TEST(Utf8TraceRewrite, EdgesThatMatter) {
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
        ASSERT_TRUE(Utf8TraceRewrite(c.text, c.lines, true, {}, whole, 0));
        ExpectSeparateCalls(c.text, c.lines, whole);
        for (std::size_t block = 1; block <= 48; ++block) {
            RewriteTrace inBlocks;
            ASSERT_TRUE(Utf8TraceRewrite(c.text, c.lines, true, {}, inBlocks, block));
            ExpectSameTrace(inBlocks, whole);
            if (testing::Test::HasFailure()) FAIL() << "blocks of " << block;
        }
    }
}

TEST(Utf8TraceRewrite, RewriteWithReportTakesItAndStops) {
    Random random(5);
    std::string text;
    while (text.size() < (6u << 20)) text += random.Text(30) + "\r\n";
    const std::vector<std::string> lines = {"{$a}=x", "α=β", "b=ア", "\xE3\x81=c", "\r\n=\n"};
    struct Case {
        const char* name;
        std::size_t stopAt;  // the call that returns false; 0: none does
    };
    const Case cases[] = {{"runs through", 0}, {"stopped at once", 1}, {"stopped on the way", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> done;
        const auto progress = [&](std::size_t d, std::size_t total) {
            EXPECT_EQ(total, text.size());
            EXPECT_LE(d, total);
            EXPECT_TRUE(done.empty() || d >= done.back());
            done.push_back(d);
            return done.size() != c.stopAt;
        };
        const std::optional<RewriteOutcome> got = RewriteWithReport(text, lines, kUtf8, progress);
        if (c.stopAt != 0) {
            EXPECT_FALSE(got);
            EXPECT_EQ(done.size(), c.stopAt);  // not called again once it said stop
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_GT(done.size(), 4u);  // every few megabytes of the work, not only at the ends
        EXPECT_EQ(done.back(), text.size());
        RewriteTrace alone;
        ASSERT_TRUE(Utf8TraceRewrite(text, lines, true, {}, alone));
        ExpectSameTrace(RewriteTrace{got->result, got->pairs, got->changes}, alone);
        std::string result;
        const std::vector<PairOutcome> pairs = CountPairs(text, lines, &result, kUtf8);
        EXPECT_EQ(got->result, result);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(got->pairs[k].count, pairs[k].count) << "pair " << k;
            EXPECT_EQ(got->pairs[k].refused, pairs[k].refused) << "pair " << k;
        }
        EXPECT_EQ(got->changes, ChangedRanges(text, lines, nullptr, kUtf8));
        EXPECT_EQ(got->leftoverTags.size(), LeftoverTags(result, kUtf8).size());
    }
}

}  // namespace
