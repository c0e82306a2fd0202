// A long list run line by line in pieces on one and two threads: pieces of a few bytes to a few
// hundred, joined, give every part of the outcome as the pass pair after pair over the whole text
// gives it (the left-over tags too, also tags that run from piece to piece), in both encodings; progress
// comes on the calling thread only and stops both threads.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rewrite/LinePieces.h"
#include "rewrite/Rewrite.h"
#include "tests/rewrite/Utf8RandomText.h"
#include "tests/support/Printing.h"

using namespace kotobane;

namespace {

// Double-byte characters whose trail bytes are ASCII, tags, Roman numerals, lone lead bytes inside the
// text and line breaks.
const std::vector<std::string> kPieces = {
    "a",        "B",        "\\",       "{$",       "}",        "{$a}",     "\r\n",
    "\n",       "\r",       " ",        "\x95\x5C", "\x83\x41", "\x83\x61", "\x82\x7B",
    "\x82\x81", "\x87\x54", "\xFA\x40", "\xB1",     "x\x83",    "\x81\x7D",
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
    // Lines whose targets hold no line feed and end in no lone lead byte, so that the list applies.
    std::vector<std::string> Lines(std::size_t count) {
        std::vector<std::string> lines;
        while (lines.size() < count) {
            const std::string line = Text(1 + Below(2)) + "=" + Text(Below(3));
            if (LineCascade({line}).Applies()) lines.push_back(line);
        }
        return lines;
    }

private:
    std::mt19937 FEngine;
};

void ExpectSameAsTheWholeText(const std::string& text, const std::vector<std::string>& lines,
                              const RewriteOutcome& got, TextEncoding encoding) {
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
        EXPECT_EQ(got.leftoverTags[k].tag, tags[k].tag) << "tag " << k;
        EXPECT_EQ(got.leftoverTags[k].line, tags[k].line) << "tag " << k;
        EXPECT_EQ(got.leftoverTags[k].offset, tags[k].offset) << "tag " << k;
    }
}

TEST(RewriteInLinePieces, PiecesJoinedAreTheWholeText) {
    Random random(77);
    for (int round = 0; round < 400; ++round) {
        const std::string text = random.Text(random.Below(120));
        const std::vector<std::string> lines = random.Lines(1 + random.Below(12));
        const LineCascade cascade(lines);
        ASSERT_TRUE(cascade.Applies());
        for (const std::size_t piece : {1u, 5u, 64u, 100'000u})
            for (const unsigned threads : {1u, 2u}) {
                RewriteOutcome got;
                got.result = "left over";  // what the outcome held before does not stay
                ASSERT_TRUE(RewriteInLinePieces(text, cascade, TextEncoding::Cp932, {}, got, piece, threads));
                ExpectSameAsTheWholeText(text, lines, got, TextEncoding::Cp932);
                if (testing::Test::HasFailure())
                    FAIL() << "round " << round << ", pieces of " << piece << ", threads " << threads << ": "
                           << testsupport::Escaped(text);
            }
    }
}

TEST(RewriteInLinePieces, PiecesJoinedAreTheWholeTextInUtf8) {
    utf8random::Random random(9);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (std::size_t k = random.Below(10); k > 0; --k) text += random.Text(random.Below(12)) + "\n";
        std::vector<std::string> lines = random.PairLines(text, 1 + random.Below(10));
        for (std::string& line : lines) std::erase(line, '\n');
        const LineCascade cascade(lines, TextEncoding::Utf8);
        ASSERT_TRUE(cascade.Applies());
        for (const std::size_t piece : {1u, 9u, 100'000u})
            for (const unsigned threads : {1u, 2u}) {
                RewriteOutcome got;
                ASSERT_TRUE(RewriteInLinePieces(text, cascade, TextEncoding::Utf8, {}, got, piece, threads));
                ExpectSameAsTheWholeText(text, lines, got, TextEncoding::Utf8);
                if (testing::Test::HasFailure())
                    FAIL() << "round " << round << ", pieces of " << piece << ", threads " << threads << ": "
                           << testsupport::Escaped(text);
            }
    }
}

TEST(RewriteInLinePieces, ProgressOnTheCallingThreadStopsBothThreads) {
    Random random(5);
    std::string text;
    while (text.size() < 400'000) text += random.Text(1 + random.Below(30)) + "\r\n";
    const std::vector<std::string> lines = random.Lines(30);
    const LineCascade cascade(lines);
    const std::thread::id caller = std::this_thread::get_id();
    for (const std::size_t stopAt : {0u, 1u, 4u}) {
        SCOPED_TRACE(stopAt);
        std::vector<std::size_t> done;
        const auto progress = [&](std::size_t d, std::size_t total) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(total, text.size());
            EXPECT_LE(d, total);
            if (!done.empty()) {
                EXPECT_GE(d, done.back());
            }
            done.push_back(d);
            return done.size() != stopAt;
        };
        RewriteOutcome got;
        const bool finished = RewriteInLinePieces(text, cascade, TextEncoding::Cp932, progress, got, 4096, 2);
        if (stopAt == 0) {
            ASSERT_TRUE(finished);
            EXPECT_GT(done.size(), 4u);
            ExpectSameAsTheWholeText(text, lines, got, TextEncoding::Cp932);
        } else {
            EXPECT_FALSE(finished);
            EXPECT_EQ(done.size(), stopAt);  // not called again once it said stop
            EXPECT_LT(done.back(), text.size());
        }
    }
}

}  // namespace
