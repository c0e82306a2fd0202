// The rewrite engine against the plain model of ReferenceModel.h, on random texts made of the bytes
// where the engine's shortcuts could go wrong: lead bytes, trail bytes that equal ASCII letters and
// separators, double-byte letters that fold, the forty codes of the Roman numerals (four codes for
// each numeral, in three lead bytes, with trail bytes that are letters, "@" and lead-byte values),
// lone lead bytes at the ends of targets and replacements.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "rewrite/FastReplace.h"
#include "rewrite/PairInteractions.h"
#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
#include "rewrite/StreamRewrite.h"
#include "rewrite/TagList.h"
#include "tests/rewrite/ReferenceModel.h"
#include "tests/rewrite/VectorWidth.h"
#include "tests/textutil/RomanNumerals.h"
#include "textutil/CodePage.h"
#include "textutil/Exception.h"
#include "textutil/MbString.h"

using namespace kotobane;

namespace {

// Bytes chosen to collide: lead bytes whose characters fold (82 83 84 87 EE FA) and others, trail
// bytes that fold (82 81, 83 BF, 84 70, FA 40), ASCII letters of both cases, "=", "}", "\", "{$",
// half-width katakana, and CR LF.
const std::vector<std::string> kPieces = {
    "a",        "A",        "b",        "B",        "t",        "T",        "=",        "}",
    "\\",       "{$",       "\r\n",     " ",        "\x82",     "\x83",     "\x84",     "\x87",
    "\xEE",     "\xFA",     "\x81",     "\x95",     "\xE0",     "\x82\x81", "\x82\x60", "\x83\xBF",
    "\x83\x9F", "\x84\x70", "\x84\x40", "\xFA\x40", "\x87\x54", "\xEE\xEF", "\x83\x41", "\x83\x61",
    "\x95\x5C", "\x82\x7D", "\x81\x81", "\xB1",     "\x60",     "\x71",     "\x41",     "\x9F",
};

// Lone lead bytes that end targets and replacements: ones whose characters fold, and ones whose lead
// byte itself changes when folded (FA 40 and EE EF become 87 54).
const char* const kLoneLeads[] = {"\x83", "\x82", "\x84", "\x87", "\xFA", "\xEE", "\x95"};

const std::vector<numerals::Code>& Numerals() {
    static const std::vector<numerals::Code> codes = numerals::AllCodes();
    return codes;
}

// Code bytes -> the codes of the same numeral.
const std::map<std::string, std::vector<std::string>>& NumeralForms() {
    static const auto forms = [] {
        std::map<std::string, std::vector<std::string>> m;
        for (const auto& a : Numerals())
            for (const auto& b : Numerals())
                if (a.numeral == b.numeral) m[a.bytes].push_back(b.bytes);
        return m;
    }();
    return forms;
}

class Random {
public:
    explicit Random(unsigned seed) : FEngine(seed) {}
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(FEngine); }
    bool OneIn(std::size_t n) { return Below(n) == 0; }

    // One of the forty codes of the Roman numerals.
    const std::string& Numeral() { return Numerals()[Below(Numerals().size())].bytes; }

    std::string Text(std::size_t pieces) {
        std::string s;
        for (std::size_t i = 0; i < pieces; ++i) s += OneIn(6) ? Numeral() : kPieces[Below(kPieces.size())];
        return s;
    }

    // The codes of Roman numerals in a target swapped now and then for another code of the same numeral.
    void SwapNumeralForms(std::string& t) {
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            const auto forms = NumeralForms().find(t.substr(i, 2));
            if (forms == NumeralForms().end()) continue;
            if (OneIn(2)) t.replace(i, 2, forms->second[Below(forms->second.size())]);
            ++i;
        }
    }

    // A target: often a stretch of the text (so that it occurs), in a different letter case now and
    // then, sometimes ending in a lone lead byte, sometimes made up.
    std::string Target(const std::string& text) {
        std::string t;
        if (!text.empty() && !OneIn(4)) {
            const std::size_t at = Below(text.size());
            t = text.substr(at, 1 + Below(4));
        } else {
            t = Text(1 + Below(3));
        }
        for (char& c : t)
            if (OneIn(3) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
        SwapNumeralForms(t);
        if (OneIn(5)) t += kLoneLeads[Below(std::size(kLoneLeads))];
        return t;
    }

    std::string Replacement() {
        std::string r = Text(Below(3));
        if (OneIn(6)) r += kLoneLeads[Below(std::size(kLoneLeads))];
        return r;
    }

    // Pairs as the engine takes them: targets may end in a lone lead byte, which a pair-list line
    // cannot hold (its "=" would be taken for a trail byte).
    std::vector<ReplacePair> Pairs(const std::string& text, std::size_t n) {
        std::vector<ReplacePair> pairs;
        for (std::size_t i = 0; i < n; ++i) pairs.push_back({Target(text), Replacement()});
        return pairs;
    }

    std::vector<std::string> PairLines(const std::string& text, std::size_t n) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < n; ++i) {
            std::string target = Target(text);
            // A pair line is cut at its first "=": keep "=" out of the target part.
            std::string clean;
            for (std::size_t j = 0; j < target.size(); ++j)
                if (target[j] != '=') clean += target[j];
            lines.push_back(clean + "=" + Replacement());
        }
        return lines;
    }

private:
    std::mt19937 FEngine;
};

std::string Hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : s) {
        h += digits[c >> 4];
        h += digits[c & 15];
        h += ' ';
    }
    return h;
}

// The model applied pair after pair.
std::string Expected(const std::string& text, const std::vector<ReplacePair>& pairs,
                     std::vector<std::size_t>* counts) {
    std::string result = text;
    counts->assign(pairs.size(), 0);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        result =
            reference::ReplaceAllIgnoringCase(result, pairs[i].target, pairs[i].replacement, &(*counts)[i]);
    return result;
}

// The text fed to a stream in pieces of random sizes, with the given chunk size between stages.
std::string Streamed(const std::string& text, const std::vector<ReplacePair>& pairs, std::size_t chunk,
                     Random& random, std::vector<std::size_t>* counts) {
    RewriteStream stream(pairs, chunk);
    std::string out;
    const RewriteStream::Sink sink = [&](std::string_view piece) { out.append(piece); };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::min(text.size() - at, 1 + random.Below(random.OneIn(2) ? 3 : 13));
        stream.Write(std::string_view(text).substr(at, n), sink);
        at += n;
    }
    stream.Finish(sink);
    *counts = stream.Counts();
    return out;
}

TEST(RewriteDifferential, OnePairMatchesTheModel) {
    Random random(1);
    for (int round = 0; round < 8000; ++round) {
        const std::string text = random.Text(random.Below(24));
        const std::string target = random.Target(text);
        const std::string replacement = random.Replacement();
        std::size_t count = 0, expectedCount = 0;
        const std::string expected =
            reference::ReplaceAllIgnoringCase(text, target, replacement, &expectedCount);
        ASSERT_EQ(Hex(ReplaceAllIgnoringCase(text, target, replacement, &count)), Hex(expected))
            << "text " << Hex(text) << "target " << Hex(target) << "replacement " << Hex(replacement);
        ASSERT_EQ(count, expectedCount);
    }
}

TEST(RewriteDifferential, PairListsMatchTheModel) {
    Random random(2);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random.Text(random.Below(40));
        const std::vector<std::string> lines = random.PairLines(text, 1 + random.Below(6));
        std::vector<std::size_t> counts, expectedCounts;
        const std::string expected = reference::RewriteText(text, lines, &expectedCounts);
        ASSERT_EQ(Hex(RewriteText(text, lines, &counts)), Hex(expected)) << "text " << Hex(text);
        ASSERT_EQ(counts, expectedCounts);
    }
}

TEST(RewriteDifferential, TinyChunksMatchTheModel) {
    Random random(3);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random.Text(random.Below(40));
        const std::vector<ReplacePair> pairs = random.Pairs(text, 1 + random.Below(5));
        std::vector<std::size_t> expectedCounts;
        const std::string expected = Expected(text, pairs, &expectedCounts);
        for (std::size_t chunk = 1; chunk <= 7; ++chunk) {
            std::vector<std::size_t> counts;
            ASSERT_EQ(Hex(Streamed(text, pairs, chunk, random, &counts)), Hex(expected))
                << "chunk " << chunk << " text " << Hex(text);
            ASSERT_EQ(counts, expectedCounts);
        }
    }
}

// The whole-text pass limited to one width of vectors (VectorWidth.h).
using vectorwidth::VectorWidth;
using vectorwidth::WidthName;

// One pair over long texts takes the whole-text pass that copies a vector at a time and settles
// character starts per block: long runs of lead-byte values put block edges inside them, replacements
// longer than a vector or much longer than the target make the output grow, and the result is
// appended to what the string held before. Every width of vectors is tried, the dense kernels through
// texts made mostly of one letter, with numerals whose trail bytes have the values of "T" and "J".
using OnePairOverLongTexts = VectorWidth;

TEST_P(OnePairOverLongTexts, MatchesTheModel) {
    Random random(5);
    for (int round = 0; round < 1000; ++round) {
        std::string text;
        const bool dense = random.OneIn(3);
        while (text.size() < 300 + random.Below(3000)) {
            if (random.OneIn(8))
                text.append(1 + random.Below(150), random.OneIn(2) ? '\x95' : '\x81');
            else if (dense && random.OneIn(2))
                text += random.OneIn(2)   ? std::string(1 + random.Below(4), random.OneIn(2) ? 'a' : 'A')
                        : random.OneIn(3) ? random.Numeral() + (random.OneIn(2) ? "t" : "j")
                                          : "a{";
            else
                text += random.Text(1 + random.Below(30));
        }
        const std::vector<std::string> denseTargets = {"a", "aa", "A{", "{", "T", "j"};
        const std::string target =
            dense && random.OneIn(2) ? denseTargets[random.Below(denseTargets.size())] : random.Target(text);
        std::string replacement = random.Replacement();
        if (random.OneIn(4)) replacement = std::string(33 + random.Below(300), 'R');
        if (random.OneIn(3)) replacement = std::string(target.size(), 'S');
        std::size_t expectedCount = 0;
        const std::string expected =
            reference::ReplaceAllIgnoringCase(text, target, replacement, &expectedCount);
        const std::string before = random.OneIn(2) ? "kept" : "";
        std::string out = before;
        std::vector<std::size_t> counts;
        RewriteStream::RewriteAll(text, {{target, replacement}}, out, &counts);
        ASSERT_EQ(Hex(out), Hex(before + expected))
            << "text " << Hex(text) << " target " << Hex(target) << " replacement " << Hex(replacement);
        ASSERT_EQ(counts, std::vector<std::size_t>{expectedCount});
    }
}

INSTANTIATE_TEST_SUITE_P(VectorWidths, OnePairOverLongTexts, testing::Values(2, 1, 0), WidthName);

// Matches of two bytes packed so that one runs across every block edge, whatever the length of the
// text, for each width of vectors.
using MatchesAcrossBlockEdges = VectorWidth;

TEST_P(MatchesAcrossBlockEdges, MatchTheModel) {
    for (std::size_t pairs = 100; pairs < 260; ++pairs) {
        std::string text = "x";
        for (std::size_t i = 0; i < pairs; ++i) text += "a{";
        for (const std::string& replacement : {std::string("S1"), std::string("#"), std::string("LONG")}) {
            std::size_t expectedCount = 0;
            const std::string expected =
                reference::ReplaceAllIgnoringCase(text, "A{", replacement, &expectedCount);
            std::size_t count = 0;
            ASSERT_EQ(ReplaceAllIgnoringCase(text, "A{", replacement, &count), expected)
                << "length " << text.size() << " replacement " << replacement;
            ASSERT_EQ(count, expectedCount);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VectorWidths, MatchesAcrossBlockEdges, testing::Values(2, 1, 0), WidthName);

// Every code of a Roman numeral as the target, over a text of all forty codes three times over (apart,
// then packed so that trail bytes of lead-byte value follow each other, then apart again): the codes
// of the same numeral are replaced and no others, by the single-pair pass of each width, by the model,
// in a cascade of pairs and through a stream in small pieces.
using RomanNumeralCodes = VectorWidth;

TEST_P(RomanNumeralCodes, MatchExactlyTheCodesOfTheSameNumeral) {
    Random random(8);
    std::vector<numerals::Code> order = Numerals();
    for (const auto& target : Numerals()) {
        std::string text, expected;
        std::size_t expectedCount = 0;
        for (int round = 0; round < 3; ++round) {
            std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(round)));
            for (const auto& code : order) {
                const bool same = code.numeral == target.numeral;
                const char* gap = round == 1 ? "" : "x";
                text += code.bytes + gap;
                expected += (same ? std::string("#") : code.bytes) + gap;
                expectedCount += same ? 1 : 0;
            }
        }
        const std::string what = "target " + numerals::Describe(target);
        ASSERT_EQ(expectedCount, 12u);
        std::size_t count = 0;
        EXPECT_EQ(Hex(ReplaceAllIgnoringCase(text, target.bytes, "#", &count)), Hex(expected)) << what;
        EXPECT_EQ(count, expectedCount) << what;
        EXPECT_EQ(Hex(reference::ReplaceAllIgnoringCase(text, target.bytes, "#", &count)), Hex(expected))
            << what;
        EXPECT_EQ(count, expectedCount) << what;
        std::vector<std::size_t> counts;
        EXPECT_EQ(Hex(RewriteText(text, {"\x81\x40=never", target.bytes + "=#", "#=#"}, &counts)),
                  Hex(expected))
            << what;
        EXPECT_EQ(counts, (std::vector<std::size_t>{0, expectedCount, expectedCount})) << what;
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
            EXPECT_EQ(Hex(Streamed(text, {{target.bytes, "#"}, {"yy", "z"}}, chunk, random, &counts)),
                      Hex(expected))
                << what << " chunk " << chunk;
            EXPECT_EQ(counts, (std::vector<std::size_t>{expectedCount, 0})) << what << " chunk " << chunk;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VectorWidths, RomanNumeralCodes, testing::Values(2, 1, 0), WidthName);

// Replacements far longer than their targets make the whole-text pass take more room several times
// over, at any place, a match that runs into the next block included.
TEST(RewriteDifferential, OutputGrowingManyTimesMatchesTheModel) {
    Random random(7);
    const std::vector<std::string> targets = {"a", "{$", "\x82\x60",
                                              "a\x82\x81"
                                              "B"};
    for (int round = 0; round < 24; ++round) {
        const std::string& target = targets[static_cast<std::size_t>(round) % targets.size()];
        std::string text;
        while (text.size() < 20000) text += random.OneIn(3) ? target : random.Text(1 + random.Below(12));
        const std::string replacement(200 + random.Below(800), static_cast<char>('0' + round % 10));
        std::size_t expectedCount = 0;
        const std::string expected =
            reference::ReplaceAllIgnoringCase(text, target, replacement, &expectedCount);
        std::string out;
        std::vector<std::size_t> counts;
        RewriteStream::RewriteAll(text, {{target, replacement}}, out, &counts);
        ASSERT_EQ(out == expected, true) << "round " << round;
        ASSERT_EQ(counts, std::vector<std::size_t>{expectedCount});
    }
}

// Long texts take the vector search and the block-wise copying; chunks of odd sizes put the stage
// boundaries everywhere.
TEST(RewriteDifferential, LongTextsMatchTheModel) {
    Random random(4);
    for (int round = 0; round < 60; ++round) {
        const std::string text = random.Text(2000 + random.Below(6000));
        const std::vector<ReplacePair> pairs = random.Pairs(text, 1 + random.Below(12));
        std::vector<std::size_t> expectedCounts;
        const std::string expected = Expected(text, pairs, &expectedCounts);
        std::vector<std::size_t> counts;
        std::string whole;
        RewriteStream::RewriteAll(text, pairs, whole, &counts);
        ASSERT_EQ(whole, expected) << "round " << round;
        ASSERT_EQ(counts, expectedCounts);
        for (const std::size_t chunk :
             {std::size_t{5}, std::size_t{64}, std::size_t{333}, std::size_t{4096}}) {
            ASSERT_EQ(Streamed(text, pairs, chunk, random, &counts), expected) << "chunk " << chunk;
            ASSERT_EQ(counts, expectedCounts);
            whole.clear();
            RewriteStream::RewriteAll(text, pairs, whole, &counts, chunk);
            ASSERT_EQ(whole, expected) << "chunk " << chunk;
            ASSERT_EQ(counts, expectedCounts);
        }
    }
}

// Targets many times longer than the pieces handed between stages: a stage gathers the pieces in
// what it keeps and settles them from there.
TEST(RewriteDifferential, TargetsLongerThanTheChunksMatchTheModel) {
    Random random(6);
    for (int round = 0; round < 40; ++round) {
        const std::string unit = random.Text(100 + random.Below(400));
        std::string text;
        for (int i = 0; i < 6; ++i)
            text += unit.substr(0, unit.size() - random.Below(3)) + random.Text(random.Below(30));
        const std::vector<ReplacePair> pairs = {{unit, random.Replacement()},
                                                {unit.substr(unit.size() / 2), random.Replacement()}};
        std::vector<std::size_t> expectedCounts;
        const std::string expected = Expected(text, pairs, &expectedCounts);
        for (const std::size_t chunk : {std::size_t{7}, std::size_t{64}}) {
            std::vector<std::size_t> counts;
            ASSERT_EQ(Hex(Streamed(text, pairs, chunk, random, &counts)), Hex(expected))
                << "round " << round << " chunk " << chunk;
            ASSERT_EQ(counts, expectedCounts);
        }
    }
}

// Replacements much longer than their targets, and pair lists of hundreds of pairs, through small
// chunks: every stage's buffer grows and drains many times.
TEST(RewriteDifferential, GrowingTextsAndLongListsMatchTheModel) {
    Random random(5);
    for (int round = 0; round < 6; ++round) {
        const std::string text = random.Text(300 + random.Below(300));
        std::vector<ReplacePair> pairs = random.Pairs(text, 150 + random.Below(150));
        for (std::size_t i = 0; i < pairs.size(); i += 25) pairs[i].replacement += random.Text(30);
        std::vector<std::size_t> expectedCounts;
        const std::string expected = Expected(text, pairs, &expectedCounts);
        std::vector<std::size_t> counts;
        std::string whole;
        RewriteStream::RewriteAll(text, pairs, whole, &counts, 16);
        ASSERT_EQ(whole, expected);
        ASSERT_EQ(counts, expectedCounts);
        ASSERT_EQ(Streamed(text, pairs, 16, random, &counts), expected);
        ASSERT_EQ(counts, expectedCounts);
    }
}

// Pair lists where most targets are absent from the text, so that most stages hand pieces on without
// searching them: lists built to interact, where each target is a stretch that only the replacements
// before it make (across the edges of a replacement, or joining its neighbours when it is empty), and
// lists built not to, whose replacements are made of bytes that no target holds. Pieces of one to seven bytes
// put the bytes a stage keeps back across every edge.
std::vector<ReplacePair> InteractingPairs(const std::string& text, Random& random, std::size_t n) {
    std::vector<ReplacePair> pairs;
    std::vector<std::size_t> counts;
    const std::string foldedText = AnsiCaseFold(text);
    std::string now = text;
    for (std::size_t i = 0; i < n; ++i) {
        ReplacePair pair{random.Target(now), random.OneIn(4) ? std::string() : random.Replacement()};
        // Prefer a target that is not in the text as it came: only the pairs before can make it.
        for (int tries = 0; tries < 20 && !now.empty(); ++tries) {
            const std::size_t at = random.Below(now.size());
            const std::string stretch = now.substr(at, 2 + random.Below(4));
            if (foldedText.find(AnsiCaseFold(stretch)) == std::string::npos) {
                pair.target = stretch;
                break;
            }
        }
        pairs.push_back(pair);
        now = reference::ReplaceAllIgnoringCase(now, pair.target, pair.replacement);
    }
    return pairs;
}

std::vector<ReplacePair> IndependentPairs(const std::string& text, Random& random, std::size_t n) {
    static const char* const kOwnBytes[] = {"x", "y", "z", "\x82\x90", "0", "9"};
    std::vector<ReplacePair> pairs;
    for (std::size_t i = 0; i < n; ++i) {
        std::string target = random.OneIn(3) ? random.Text(2 + random.Below(3)) : random.Target(text);
        if (target.find_first_of("xyz09\x82\x90") != std::string::npos) target = "{$";
        std::string replacement;
        for (std::size_t j = random.Below(4); j > 0; --j)
            replacement += kOwnBytes[random.Below(std::size(kOwnBytes))];
        if (replacement.empty()) replacement = "x";
        pairs.push_back({target, replacement});
    }
    return pairs;
}

TEST(RewriteDifferential, ListsOfMostlyAbsentTargetsMatchTheModel) {
    Random random(11);
    for (int round = 0; round < 40; ++round) {
        const bool interacting = round % 2 == 0;
        const std::string text = random.Text(20 + random.Below(60));
        // Lists long enough for the filter to be used.
        const std::size_t n = 64 + random.Below(20);
        const std::vector<ReplacePair> pairs =
            interacting ? InteractingPairs(text, random, n) : IndependentPairs(text, random, n);
        std::vector<std::size_t> expectedCounts;
        const std::string expected = Expected(text, pairs, &expectedCounts);
        for (std::size_t chunk = 1; chunk <= 7; ++chunk) {
            std::vector<std::size_t> counts;
            ASSERT_EQ(Hex(Streamed(text, pairs, chunk, random, &counts)), Hex(expected))
                << (interacting ? "interacting" : "independent") << " round " << round << " chunk " << chunk
                << " text " << Hex(text);
            ASSERT_EQ(counts, expectedCounts);
        }
        for (const std::size_t chunk : {std::size_t{3}, std::size_t{16}, RewriteStream::kDefaultChunk}) {
            std::vector<std::size_t> counts;
            std::string whole;
            RewriteStream::RewriteAll(text, pairs, whole, &counts, chunk);
            ASSERT_EQ(Hex(whole), Hex(expected)) << "round " << round << " chunk " << chunk;
            ASSERT_EQ(counts, expectedCounts);
        }
    }
}

// One stream reset between texts, as a batch over many files uses it: each text comes out as from a
// new stream, also when the first text (from which the search was set up) has nothing in common with
// the next ones, and with short and long lists (the latter with the presence filter).
TEST(RewriteDifferential, AResetStreamRewritesTheNextTextAsANewOne) {
    Random random(21);
    for (int round = 0; round < 60; ++round) {
        const std::size_t n = round % 2 ? 64 + random.Below(20) : 1 + random.Below(8);
        const std::string first = random.Text(30 + random.Below(60));
        const std::vector<ReplacePair> pairs = IndependentPairs(first, random, n);
        const std::size_t chunk = round % 3 == 0 ? RewriteStream::kDefaultChunk : 1 + random.Below(7);
        RewriteStream stream(pairs, chunk);
        for (int text = 0; text < 5; ++text) {
            const std::string bytes = text == 0 ? first : random.Text(random.Below(80));
            std::vector<std::size_t> expectedCounts;
            const std::string expected = Expected(bytes, pairs, &expectedCounts);
            std::string out;
            const RewriteStream::Sink sink = [&](std::string_view piece) { out.append(piece); };
            stream.Reset();
            for (std::size_t at = 0; at < bytes.size();) {
                const std::size_t len = std::min(bytes.size() - at, 1 + random.Below(13));
                stream.Write(std::string_view(bytes).substr(at, len), sink);
                at += len;
            }
            if (text == 3) continue;  // left unfinished: the reset drops what it held
            stream.Finish(sink);
            ASSERT_EQ(Hex(out), Hex(expected)) << "round " << round << " text " << text << " " << Hex(bytes);
            ASSERT_EQ(stream.Counts(), expectedCounts);
        }
    }
}

// The same over texts of several chunks, where the filter's tables cover whole chunks and the
// four-byte runs of long targets are looked up: tags and words that occur, and many that do not.
TEST(RewriteDifferential, LongListsOverLongTextsMatchTheModel) {
    Random random(12);
    for (int round = 0; round < 2; ++round) {
        std::string text;
        while (text.size() < 70000) {
            text += random.Text(1 + random.Below(6));
            text += random.OneIn(2) ? "{$tag" + std::to_string(random.Below(50)) + "}" : "\x8F\x9F\x8E\xA8";
        }
        std::vector<ReplacePair> pairs =
            round % 2 ? IndependentPairs(text, random, 120) : InteractingPairs(text, random, 60);
        for (std::size_t i = 0; i < 100; ++i)
            pairs.push_back(
                {"{$TAG" + std::to_string(i) + "}", i % 3 ? "{$tag" + std::to_string(i + 1) + "}" : ""});
        std::vector<std::size_t> expectedCounts;
        const std::string expected = Expected(text, pairs, &expectedCounts);
        std::vector<std::size_t> counts;
        std::string whole;
        RewriteStream::RewriteAll(text, pairs, whole, &counts);
        ASSERT_EQ(whole == expected, true) << "round " << round;
        ASSERT_EQ(counts, expectedCounts);
        ASSERT_EQ(Streamed(text, pairs, 4096 + random.Below(100), random, &counts) == expected, true);
        ASSERT_EQ(counts, expectedCounts);
    }
}

// Lists whose pairs the rewrite takes in one pass (IndependentRuns), against the model. Their
// targets and replacements are whole characters of every folding kind (ASCII and full-width letters
// in both cases, Greek, Cyrillic, the codes of the Roman numerals, trail bytes that equal letters,
// "{$" and "}"), short, so that most of them come close to interacting: lists grown pair by pair
// while they stay one run, and lists taken as they come, which the interactions cut into runs.
const std::vector<std::string> kWholeCharacters = {
    "a",        "A",        "b",        "B",        "\\",       "{$",       "}",        " ",
    "\x82\x60", "\x82\x81", "\x83\x9F", "\x83\xBF", "\x84\x40", "\x84\x70", "\x83\x41", "\x83\x61",
    "\x95\x5C", "\x81\x81", "\x82\x7D", "\xB1",     "\x87\x54", "\xFA\x40", "\xEE\xEF", "\xFA\x4A",
};

std::string WholeCharacters(Random& random, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += kWholeCharacters[random.Below(kWholeCharacters.size())];
    return s;
}

// A target of whole characters: a stretch of the text from a character start, or made up.
std::string WholeTarget(const std::string& text, Random& random) {
    if (text.empty() || random.OneIn(3)) return WholeCharacters(random, 1 + random.Below(3));
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); i += IsDBCSLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1)
        starts.push_back(i);
    starts.push_back(text.size());
    const std::size_t from = random.Below(starts.size() - 1);
    const std::size_t to = std::min(starts.size() - 1, from + 1 + random.Below(4));
    std::string t = text.substr(starts[from], starts[to] - starts[from]);
    for (char& c : t)
        if (random.OneIn(3) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
    random.SwapNumeralForms(t);
    return t;
}

std::vector<ReplacePair> OneRunPairs(const std::string& text, Random& random, std::size_t n) {
    std::vector<ReplacePair> pairs;
    for (int tries = 0; tries < 400 && pairs.size() < n; ++tries) {
        pairs.push_back({WholeTarget(text, random), WholeCharacters(random, random.Below(4))});
        if (IndependentRuns(pairs).size() > 1) pairs.pop_back();
    }
    return pairs;
}

std::vector<ReplacePair> MixedRunPairs(const std::string& text, Random& random, std::size_t n) {
    std::vector<ReplacePair> pairs;
    for (std::size_t i = 0; i < n; ++i) {
        std::string replacement = WholeCharacters(random, random.Below(4));
        if (random.OneIn(8)) replacement += kLoneLeads[random.Below(std::size(kLoneLeads))];
        pairs.push_back({random.OneIn(10) ? random.Target(text) : WholeTarget(text, random), replacement});
    }
    return pairs;
}

// Checks a list against the model whole (in chunks of several sizes) and as streams; returns the
// number of pairs that went into runs of more than one.
std::size_t CheckRuns(const std::string& text, const std::vector<ReplacePair>& pairs, Random& random,
                      const std::string& what) {
    std::vector<std::size_t> expectedCounts;
    const std::string expected = Expected(text, pairs, &expectedCounts);
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{64}, RewriteStream::kDefaultChunk}) {
        std::vector<std::size_t> counts;
        EXPECT_EQ(Hex(Streamed(text, pairs, chunk, random, &counts)), Hex(expected))
            << what << " streamed, chunk " << chunk << " text " << Hex(text);
        EXPECT_EQ(counts, expectedCounts) << what;
        std::string whole = "before";
        RewriteStream::RewriteAll(text, pairs, whole, &counts, chunk);
        EXPECT_EQ(Hex(whole), Hex("before" + expected)) << what << " whole, chunk " << chunk;
        EXPECT_EQ(counts, expectedCounts) << what;
    }
    std::size_t grouped = 0;
    for (const auto& run : IndependentRuns(pairs)) grouped += run.size() > 1 ? run.size() : 0;
    return grouped;
}

std::string WholeCharacterText(Random& random, std::size_t pieces) {
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i)
        text += random.OneIn(3) ? random.Text(1) : WholeCharacters(random, 1 + random.Below(3));
    return text;
}

// Every run of two pairs or more is searched in one pass while a test of runs is under way.
class RunsTogether : public testing::Test {
protected:
    void SetUp() override { RewriteStream::PartsTogether(2); }
    void TearDown() override { RewriteStream::PartsTogether(0); }
};

TEST_F(RunsTogether, IndependentRunsMatchTheModel) {
    Random random(31);
    std::size_t grouped = 0, pairs = 0;
    for (int round = 0; round < 300 && !HasFailure(); ++round) {
        const std::string text = WholeCharacterText(random, random.Below(60));
        const std::vector<ReplacePair> list = OneRunPairs(text, random, 2 + random.Below(12));
        grouped += CheckRuns(text, list, random, "one run, round " + std::to_string(round));
        pairs += list.size();
    }
    // The lists are long runs: the pass for several pairs is what was checked.
    EXPECT_GT(grouped, pairs * 9 / 10);
}

TEST_F(RunsTogether, ListsCutIntoRunsMatchTheModel) {
    Random random(32);
    std::size_t grouped = 0, pairs = 0;
    for (int round = 0; round < 400 && !HasFailure(); ++round) {
        const std::string text = WholeCharacterText(random, random.Below(60));
        const std::vector<ReplacePair> list = MixedRunPairs(text, random, 2 + random.Below(20));
        grouped += CheckRuns(text, list, random, "mixed, round " + std::to_string(round));
        pairs += list.size();
    }
    // Some pairs in runs, some alone.
    EXPECT_GT(grouped, pairs / 10);
    EXPECT_LT(grouped, pairs * 9 / 10);
}

// A template-like text of several chunks: tags and words, a run of a hundred tag pairs and word
// pairs, some of which interact, fed whole and in pieces.
TEST_F(RunsTogether, TagRunsOverLongTextsMatchTheModel) {
    Random random(33);
    std::string text;
    while (text.size() < 100000) {
        text += WholeCharacterText(random, 1 + random.Below(8));
        text += "{$tag" + std::to_string(random.Below(120)) + "}";
    }
    std::vector<ReplacePair> pairs;
    for (std::size_t i = 0; i < 100; ++i)
        pairs.push_back({(i % 4 ? "{$tag" : "{$TAG") + std::to_string(i) + "}",
                         i % 7 ? WholeCharacters(random, 1 + random.Below(6)) : std::string()});
    for (std::size_t i = 0; i < 20; ++i)
        pairs.push_back({WholeTarget(text, random), WholeCharacters(random, 2)});
    EXPECT_GT(CheckRuns(text, pairs, random, "tags"), 90u);
}

// Tags whose names share their first letters, of every length around the four bytes that find a
// target's lengths and the sixteen folded at once, in both letter cases, some of them cut short or
// carrying another last letter, between bytes that look like them: "{" as a trail byte, "\" and "@"
// (targets of one byte), half-width and full-width letters.
TEST_F(RunsTogether, TagsOfEveryLengthMatchTheModel) {
    Random random(34);
    const std::vector<std::string> letters = {"a", "B", "c", "_", "1", "\x82\x60", "\x82\x81", "\xB1"};
    const std::vector<std::string> between = {" ",  "}", "{",        "$",    "\x83\x7B", "\x83\x7B$",
                                              "\\", "@", "\x95\x5C", "\r\n", "\x82\xA0", "A"};
    std::size_t grouped = 0, pairs = 0;
    for (int round = 0; round < 120 && !HasFailure(); ++round) {
        std::string stem;
        for (std::size_t i = random.Below(4); i > 0; --i) stem += letters[random.Below(letters.size())];
        std::vector<ReplacePair> list;
        if (random.OneIn(2)) list.push_back({"@", "&#64;"});
        if (random.OneIn(2)) list.push_back({"\\", "/"});
        for (int tries = 0; tries < 60 && list.size() < 24; ++tries) {
            std::string name = stem;
            for (std::size_t i = random.Below(17); i > 0; --i) name += letters[random.Below(letters.size())];
            list.push_back(
                {"{$" + name + (random.OneIn(6) ? "" : "}"), WholeCharacters(random, random.Below(4))});
            if (IndependentRuns(list).size() > 1) list.pop_back();
        }
        std::string text;
        for (std::size_t i = random.Below(200); i > 0; --i) {
            if (!random.OneIn(3)) {
                text += between[random.Below(between.size())];
                continue;
            }
            std::string tag = list[random.Below(list.size())].target;
            for (char& c : tag)
                if (random.OneIn(2) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
            if (tag.size() > 3 && random.OneIn(4)) tag.resize(tag.size() - 1 - (random.OneIn(3) ? 1 : 0));
            if (random.OneIn(5)) tag += letters[random.Below(letters.size())];
            text += tag;
        }
        grouped += CheckRuns(text, list, random, "tags, round " + std::to_string(round));
        pairs += list.size();
    }
    EXPECT_GT(grouped, pairs * 9 / 10);
}

// Targets longer than the sixteen bytes folded at once are compared in full: a text that differs from
// one only past those bytes, in a trail byte or in a byte of its own, is not a match.
TEST_F(RunsTogether, TargetsPastSixteenBytesAreComparedWhole) {
    struct Case {
        const char* target;
        const char* text;
    };
    const Case cases[] = {
        {"{$abcdefghijklm\x82\xA0", "{$ABCDEFGHIJKLM\x82\xA2"},    // 17 bytes: the trail byte differs
        {"{$abcdefghijklm\x82\xA0", "{$abcdefghijklm\x82\xA0"},    // 17 bytes, a match
        {"{$abcdefghijklmn\x82\xA0", "{$abcdefghijklmn\x82\xA1"},  // 18 bytes: the last character differs
        {"{$abcdefghijklmnopq}", "{$ABCDEFGHIJKLMNOPQ]"},          // 20 bytes: the last byte differs
        {"{$abcdefghijklmnopq}", "{$ABCDEFGHIJKLMNOPq}"},          // 20 bytes, a match
        {"{$abcdefghijklm}", "{$ABCDEFGHIJKLM]"},                  // 16 bytes: the last byte differs
        {"{$abcdefghijkl\x82\xA0", "{$abcdefghijkl\x82\xA1"},      // 16 bytes: the trail byte differs
    };
    Random random(35);
    for (const Case& c : cases) {
        std::vector<ReplacePair> list = {{c.target, "<R>"}};
        for (int i = 0; i < 8; ++i) list.push_back({"{$f" + std::to_string(i) + "}", "x"});
        const std::string text = std::string("a") + c.text + "{$F1}" + c.text + "\x83\x7B" + c.text;
        EXPECT_EQ(CheckRuns(text, list, random, Hex(c.target) + "in " + Hex(text)), list.size());
    }
}

// Targets of 4 to 16 bytes made of characters in every form that folds (ASCII letters, full-width
// letters, Greek, Cyrillic, the codes of the Roman numerals) and of characters that do not, with lead
// bytes wherever they fall, also as a target's 4th or 8th byte; some with more raw forms of their
// first eight bytes than a place is looked up by (eight letters, four numerals). The text holds them
// in any of their forms, at character starts, after a lead byte (on a trail byte), cut short or with
// another last character, between bytes that look like their first ones.
TEST_F(RunsTogether, TargetsInEveryFoldingFormMatchTheModel) {
    Random random(36);
    // Each entry: the characters that fold alike.
    std::vector<std::vector<std::string>> kinds = {
        {"a", "A"},
        {"t", "T"},
        {"\x82\x60", "\x82\x81"},  // full-width A
        {"\x82\x79", "\x82\x9A"},  // full-width Z
        {"\x83\x9F", "\x83\xBF"},  // Greek alpha
        {"\x83\xB6", "\x83\xD6"},  // Greek omega
        {"\x84\x40", "\x84\x70"},  // Cyrillic A
        {"\x84\x60", "\x84\x91"},  // Cyrillic ya
        {"{"},
        {"$"},
        {"<"},
        {"_"},
        {"\x83\x4A"},  // katakana, trail byte "J"
        {"\x83\x5C"},  // trail byte "\"
        {"\x83\x7B"},  // trail byte "{"
        {"\x83\x40"},  // trail byte "@"
        {"\x81\x5B"},
        {"\xB1"},
    };
    for (const auto& [code, forms] : NumeralForms())
        if (code == forms.front()) kinds.push_back(forms);
    const std::size_t letterKinds = 2, numeralsFrom = 18;
    const std::vector<std::string> between = {" ",    "{",    "$",    "<",        "\x83",
                                              "\x82", "\x84", "\x87", "\xFA",     "\x83\x7B",
                                              "\\",   "@",    "a",    "\x82\xA0", "\r\n"};
    // A target as its kinds, made to at least `length` bytes; `lead` places a double-byte character at
    // byte 3 or 7 when set.
    const auto makeTarget = [&](std::size_t length, std::size_t lead) {
        std::vector<std::size_t> t;
        std::size_t bytes = 0;
        while (bytes < length) {
            std::size_t kind = random.Below(kinds.size());
            if (lead != 0 && bytes < lead) kind = random.Below(letterKinds);
            if (lead != 0 && bytes == lead) kind = 2 + random.Below(6);
            if (random.OneIn(8)) kind = numeralsFrom + random.Below(kinds.size() - numeralsFrom);
            t.push_back(kind);
            bytes += kinds[kind].front().size();
        }
        return t;
    };
    const auto form = [&](const std::vector<std::size_t>& t) {
        std::string s;
        for (const std::size_t kind : t) s += kinds[kind][random.Below(kinds[kind].size())];
        return s;
    };
    std::size_t grouped = 0, pairs = 0;
    for (int round = 0; round < 150 && !HasFailure(); ++round) {
        std::vector<std::vector<std::size_t>> targets;
        std::vector<ReplacePair> list;
        for (int tries = 0; tries < 80 && list.size() < 16; ++tries) {
            std::vector<std::size_t> t;
            switch (random.Below(4)) {
                case 0:  // eight letters or four numerals: too many raw forms of the first eight bytes
                    for (std::size_t i = random.OneIn(2) ? 8 : 4; i > 0; --i)
                        t.push_back(random.OneIn(2)
                                        ? random.Below(letterKinds)
                                        : numeralsFrom + random.Below(kinds.size() - numeralsFrom));
                    break;
                case 1:
                    t = makeTarget(4 + random.Below(13), random.OneIn(2) ? 3 : 7);
                    break;
                default:
                    t = makeTarget(4 + random.Below(13), 0);
            }
            list.push_back({form(t), WholeCharacters(random, random.Below(4))});
            targets.push_back(t);
            if (IndependentRuns(list).size() > 1) {
                list.pop_back();
                targets.pop_back();
            }
        }
        std::string text;
        for (std::size_t i = 40 + random.Below(300); i > 0; --i) {
            if (!random.OneIn(3)) {
                text += between[random.Below(between.size())];
                continue;
            }
            std::string occurrence = form(targets[random.Below(targets.size())]);
            if (random.OneIn(5)) occurrence.resize(occurrence.size() - 1);
            if (random.OneIn(5)) occurrence += kinds[random.Below(kinds.size())].front();
            text += occurrence;
        }
        const std::string what = "forms, round " + std::to_string(round);
        grouped += CheckRuns(text, list, random, what);
        pairs += list.size();
        // Without counts too.
        std::vector<std::size_t> counts;
        const std::string expected = Expected(text, list, &counts);
        std::string whole;
        RewriteStream::RewriteAll(text, list, whole);
        EXPECT_EQ(Hex(whole), Hex(expected)) << what;
    }
    EXPECT_GT(grouped, pairs * 9 / 10);
}

// A place whose first bytes are ASCII and then a double-byte character: the ASCII bytes are folded as
// letters, the character as a whole, never its trail byte alone ("a" as a trail byte is not "A").
TEST_F(RunsTogether, AsciiBeforeADoubleByteCharacter) {
    struct Case {
        const char* target;
        const char* text;
    };
    const Case cases[] = {
        {"ab\x83\x41", "AB\x83\x61"},              // the trail bytes differ in letter case only: no match
        {"ab\x83\x41", "aB\x83\x41"},              // a match
        {"{$\x83\x41}", "{$\x83\x61}"},            // the same inside a tag
        {"{$x}", "{$X}\x83\x41"},                  // a short tag before a double-byte character
        {"{$x}", "{$X\x83\x41"},                   // cut short by it
        {"abcdefgh\x83\x4A", "ABCDEFGH\x83\x6A"},  // past the first eight bytes
        {"abcdefgh\x83\x4A", "abcdefgH\x83\x4A"},
        {"{$\x82\x60}", "{$\x82\x81}"},  // full-width letters fold as characters: a match
    };
    Random random(38);
    for (const Case& c : cases) {
        std::vector<ReplacePair> list = {{c.target, "<R>"}, {"{$abcdefghijkl}", "y"}};
        for (int i = 0; i < 8; ++i) list.push_back({"{$f" + std::to_string(i) + "}", "x"});
        const std::string text =
            std::string("a") + c.text + "{$F1}" + c.text + "\x83\x7B" + c.text + " " + c.text;
        EXPECT_EQ(CheckRuns(text, list, random, Hex(c.target) + " in " + Hex(text)), list.size());
    }
}

// The vector search of a stage of several pairs takes a place only where the first bytes there can
// all belong to one target. Long texts (many 32-byte blocks, matches across their edges) of words made
// of characters in every folding form, between the places that mix the first characters of different
// words, which each byte's class alone lets through, and those places after a lead byte.
TEST_F(RunsTogether, WordsAmongMixedFirstCharactersMatchTheModel) {
    Random random(37);
    const std::vector<std::vector<std::string>> kinds = {
        {"a", "A"},
        {"l", "L"},
        {"<"},
        {"T"},
        {"\x82\x60", "\x82\x81"},  // full-width A
        {"\x83\x9F", "\x83\xBF"},  // Greek alpha
        {"\x84\x40", "\x84\x70"},  // Cyrillic A
        {"\x83\x4A"},              // katakana, trail byte "J"
        {"\x83\x8D"},
        {"\x81\x5B"},
        {"\x93\x8C"},
        {"\x8B\x9E"},
        {"\x87\x54", "\xFA\x4A"},  // a Roman numeral in two of its codes
        {"\xB1"},
    };
    const auto form = [&](std::size_t kind) { return kinds[kind][random.Below(kinds[kind].size())]; };
    std::size_t grouped = 0, pairs = 0;
    for (int round = 0; round < 12 && !HasFailure(); ++round) {
        std::vector<std::vector<std::size_t>> words;
        std::vector<ReplacePair> list;
        for (int tries = 0; tries < 60 && list.size() < 8; ++tries) {
            std::vector<std::size_t> word;
            for (std::size_t i = 2 + random.Below(3); i > 0; --i) word.push_back(random.Below(kinds.size()));
            std::string target;
            for (const std::size_t kind : word) target += form(kind);
            list.push_back({target, WholeCharacters(random, 1 + random.Below(3))});
            words.push_back(word);
            if (IndependentRuns(list).size() > 1) {
                list.pop_back();
                words.pop_back();
            }
        }
        std::string text;
        while (text.size() < 6000) {
            switch (random.Below(4)) {
                case 0:  // a word in any of its forms
                    for (const std::size_t kind : words[random.Below(words.size())]) text += form(kind);
                    break;
                case 1:  // the first characters of different words
                case 2:
                    for (std::size_t at = 0; at < 3; ++at) {
                        const auto& word = words[random.Below(words.size())];
                        text += form(word[std::min(at, word.size() - 1)]);
                    }
                    break;
                default:
                    text += random.OneIn(2) ? "\x83" : random.Text(1);
            }
        }
        grouped += CheckRuns(text, list, random, "mixed first characters, round " + std::to_string(round));
        pairs += list.size();
    }
    EXPECT_GT(grouped, pairs * 9 / 10);
}

TEST(RewriteDifferential, EmptyTargetsAndTextsPassThrough) {
    Random random(6);
    const std::vector<ReplacePair> lines = {{"", "x"}, {"", ""}, {"", ""}, {"a", "b"}};
    std::vector<std::size_t> counts;
    EXPECT_EQ(Streamed("", lines, 3, random, &counts), "");
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 0, 0}));
    EXPECT_EQ(Streamed("xAy", lines, 3, random, &counts), "xby");
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 0, 1}));
    EXPECT_EQ(Streamed("xAy", {{"", "x"}}, 3, random, &counts), "xAy");
    EXPECT_EQ(counts, (std::vector<std::size_t>{0}));
}

// The tag listing against the plain loop: cut the next tag off a shrinking copy of the text and
// write its row through the list's value access.
TEST(RewriteDifferential, TagListingMatchesThePlainLoop) {
    Random random(7);
    const std::vector<std::string> tagPieces = {"{$",    "}",           "{$a}",        "{$A}",  "{$b}",
                                                "{$B}",  "\r\n",        "x",           "=",     "\x83",
                                                "\x83}", "{$\x83\x7B}", "{$\x83\x7b}", "{$ab}", "{$AB}"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t n = random.Below(30);
        for (std::size_t i = 0; i < n; ++i) text += tagPieces[random.Below(tagPieces.size())];
        std::vector<std::string> start;
        if (random.OneIn(2)) start = {"{$a}=old", "keep=1", "{$AB}=x"};

        PairList expected(start);
        std::string rest = text;
        std::string expectedError;
        try {
            while (!rest.empty() && FindAtBoundary(rest, 0, "{$") != std::string::npos) {
                const std::string name = CutNextTag(rest);
                if (!name.empty()) expected.WriteValue("{$" + name + "}", " ");
            }
        } catch (const Exception& e) {
            expectedError = e.Message();
        }
        PairList listed(start);
        std::string error;
        try {
            ListTags(text, listed);
        } catch (const Exception& e) {
            error = e.Message();
        }
        ASSERT_EQ(listed.Lines(), expected.Lines()) << "text " << Hex(text);
        ASSERT_EQ(error, expectedError);
    }
}

}  // namespace
