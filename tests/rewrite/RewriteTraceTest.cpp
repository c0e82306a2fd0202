// A text worked on in blocks gives byte for byte what the whole text gives: the result, each pair's
// count and refused matches, and the changed places, on random CP932 texts cut into blocks of 1 to
// 64 bytes, so that matches, tags, double-byte characters and lone lead bytes meet every edge.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rewrite/RewriteTrace.h"
#include "tests/rewrite/ReferenceModel.h"
#include "tests/support/Printing.h"

using namespace kotobane;

namespace {

const std::vector<std::string> kPieces = {
    "a",  "A",        "b",        "-",        "\\",       "{$",       "}",        "{$a}", "\r\n",
    "\n", "\x95\x5C", "\x83\x41", "\x83\x61", "\x82\x60", "\x82\x81", "\x87\x54", "\x83", "\x41"};

TEST(TraceRewrite, BlocksGiveWhatTheWholeTextGives) {
    std::mt19937 engine(2024);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    };
    const auto piece = [&](std::size_t count) {
        std::string s;
        for (std::size_t k = 0; k < count; ++k) s += kPieces[below(kPieces.size())];
        return s;
    };
    const std::size_t blocks[] = {1, 2, 3, 5, 8, 16, 64};
    for (int round = 0; round < 3000; ++round) {
        const std::string text = piece(below(80));
        std::vector<std::string> lines;
        for (std::size_t k = below(5); k > 0; --k)
            lines.push_back(piece(1 + below(2)) + "=" + piece(below(3)));
        RewriteTrace whole;
        ASSERT_TRUE(TraceRewrite(text, lines, true, {}, whole, 0));
        ASSERT_EQ(whole.result, reference::RewriteText(text, lines)) << testsupport::Escaped(text);
        for (const std::size_t block : blocks) {
            RewriteTrace inBlocks;
            ASSERT_TRUE(TraceRewrite(text, lines, true, {}, inBlocks, block));
            const std::string where = "round " + std::to_string(round) + ", blocks of " +
                                      std::to_string(block) + ": " + testsupport::Escaped(text) + " by " +
                                      testsupport::Escaped(lines);
            ASSERT_EQ(inBlocks.result, whole.result) << where;
            ASSERT_EQ(inBlocks.changes, whole.changes) << where;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                ASSERT_EQ(inBlocks.pairs[k].count, whole.pairs[k].count) << where << " pair " << k;
                ASSERT_EQ(inBlocks.pairs[k].refused, whole.pairs[k].refused) << where << " pair " << k;
            }
        }
    }
}

}  // namespace
