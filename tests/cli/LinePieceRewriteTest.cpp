// A pair list over a stream, line by line: pieces cut after line feeds, rewritten on one thread or
// several (by the LineCascade, or by a RewriteStream per thread) and put back in order, long lines
// through a stream; the bytes and counts of the whole text's rewrite, in both encodings. Which lists go
// this way, and how much their results may grow.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/LinePieceRewrite.h"
#include "rewrite/Rewrite.h"
#include "tests/support/Printing.h"

using namespace kotobane;

namespace {

// Pairs that meet across pieces unless the cut is right: letters in either case, a double-byte letter,
// "\" (a trail byte of 表), a pair that makes a later target ("b=bb", then "bb=c"), a carriage return
// in a target, a deletion, a tag.
const std::vector<std::string> kCp932Pairs = {
    "a=x",      "B=yy", "\\=/",  "{$name}=\x96\xBC\x91\x4F", "\x82\x60=\x82\x61", "bb=c",
    "x\r=<cr>", "q=",   "ya=ay", "\x83\x41\x83\x41=[aa]"};
// The same kinds in UTF-8: "Ａ" folds with "ａ", "名前".
const std::vector<std::string> kUtf8Pairs = {
    "a=x",      "B=yy", "\\=/",  "{$name}=\xE5\x90\x8D\xE5\x89\x8D", "\xEF\xBC\xA1=\xEF\xBC\xA2", "bb=c",
    "x\r=<cr>", "q=",   "ya=ay", "\xE3\x82\xA2\xE3\x82\xA2=[aa]"};

// Pairs of which no two interact (no replacement makes a later target, no target holds or overlaps
// another), enough of them to be searched in one pass; most occur in the random texts below.
const std::vector<std::string> kCp932Apart = {"{$name}=\x96\xBC\x91\x4F",
                                              "\x82\x60=<A>",
                                              "\\=<bs>",
                                              "\x83\x41=<a>",
                                              "{$t1}=1",
                                              "{$t2}=2",
                                              "{$t3}=3",
                                              "\xB1=<ka>",
                                              "x\r=<cr>",
                                              "q=<Q>"};
const std::vector<std::string> kUtf8Apart = {"{$name}=\xE5\x90\x8D\xE5\x89\x8D",
                                             "\xEF\xBC\xA1=<A>",
                                             "\\=<bs>",
                                             "\xE3\x82\xA2=<a>",
                                             "{$t1}=1",
                                             "{$t2}=2",
                                             "{$t3}=3",
                                             "\xFF=<ff>",
                                             "x\r=<cr>",
                                             "q=<Q>"};

// Random text of the bytes the pairs and the cuts care about; every `longEvery` lines one line
// runs long (thousands of bytes without a line feed).
std::string RandomText(TextEncoding encoding, unsigned seed, std::size_t size, int longEvery) {
    const std::vector<std::string> cp932 = {
        "a",      "A",       "b",       "B",        "x",        "q",        "y",
        "\\",     "{$name}", "{$NAME}", "\x82\x60", "\x82\x81", "\x95\x5C", "\x83\x41",
        "\x83\n", "\r\n",    "\n",      "\r",       " ",        "\xB1",     "\x83\x41\x83\x41"};
    const std::vector<std::string> utf8 = {"a",
                                           "A",
                                           "b",
                                           "B",
                                           "x",
                                           "q",
                                           "y",
                                           "\\",
                                           "{$name}",
                                           "{$NAME}",
                                           "\xEF\xBC\xA1",
                                           "\xEF\xBD\x81",
                                           "\xE8\xA1\xA8",
                                           "\xE3\x82\xA2",
                                           "\xE3\x81\n",
                                           "\r\n",
                                           "\n",
                                           "\r",
                                           " ",
                                           "\xFF",
                                           "\xE3\x82\xA2\xE3\x82\xA2"};
    const std::vector<std::string>& parts = encoding == TextEncoding::Cp932 ? cp932 : utf8;
    std::mt19937 random(seed);
    std::string text;
    int lines = 0;
    while (text.size() < size) {
        const std::string& part = parts[random() % parts.size()];
        if (part.find('\n') != std::string::npos && longEvery && ++lines % longEvery == 0)
            for (int i = 0; i < 3000; ++i) text += parts[random() % 10];
        text += part;
    }
    return text;
}

struct PieceCase {
    const char* name;
    std::size_t piece;
    std::size_t longLine;
    unsigned threads;
    std::size_t queued;
    std::size_t feed;  // bytes per Write
};

void PrintTo(const PieceCase& c, std::ostream* out) {
    *out << c.name;
}

const PieceCase kPieceCases[] = {
    // Pieces of one byte: every line a piece of its own.
    {"OneBytePiecesOneThread", 1, 1, 1, 1, 7},
    {"SmallPiecesOneThread", 64, 4096, 1, 2, 333},
    {"SmallPiecesTwoThreads", 64, 4096, 2, 2, 333},
    {"TinyQueueThreeThreads", 37, 100, 3, 1, 5},
    // Most lines past the bound: long lines stream, fed a byte at a time.
    {"LongLinesStreamOneThread", 16, 16, 1, 2, 1},
    {"LongLinesStreamTwoThreads", 16, 16, 2, 2, 4096},
    {"BigPiecesFedWhole", 1 << 20, 4 << 20, 2, 2, 0},
};

class LinePieces : public ::testing::TestWithParam<PieceCase> {};

// Rewrites `text` fed in pieces of `feed` bytes (0: at once).
std::string Rewritten(LinePieceRewrite& lines, std::string_view text, std::size_t feed) {
    std::string out;
    const LinePieceRewrite::Sink sink = [&](std::string_view piece) { out.append(piece); };
    if (!feed) feed = text.size() + 1;
    for (std::size_t at = 0; at < text.size(); at += feed) lines.Write(text.substr(at, feed), sink);
    lines.Finish(sink);
    return out;
}

// The pieces of random texts, rewritten by `cascade` (none: a RewriteStream per thread), against the
// whole text's rewrite.
void ExpectTheWholeText(const PieceCase& c, std::shared_ptr<const LineCascade> cascade,
                        const std::vector<std::string>& pairs, TextEncoding encoding) {
    LinePieceRewrite lines(std::move(cascade), pairs, encoding,
                           {c.piece, c.longLine, c.threads, c.queued, true});
    // The same object for several texts, as the run over many files uses it.
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const std::string text = RandomText(encoding, seed, 20'000, seed == 2 ? 3 : 40);
        std::vector<std::size_t> counts;
        const std::string expected = RewriteText(text, pairs, &counts, encoding);
        lines.Reset();
        EXPECT_TRUE(Rewritten(lines, text, c.feed) == expected) << EncodingName(encoding) << " seed " << seed;
        EXPECT_EQ(lines.Counts(), counts) << EncodingName(encoding) << " seed " << seed;
    }
    // No text, a text without a line feed, one line feed.
    for (const std::string text : {"", "ab{$Name}B", "\n"}) {
        lines.Reset();
        std::vector<std::size_t> counts;
        EXPECT_EQ(Rewritten(lines, text, c.feed), RewriteText(text, pairs, &counts, encoding))
            << testsupport::Escaped(text);
        EXPECT_EQ(lines.Counts(), counts);
    }
}

TEST_P(LinePieces, GiveTheBytesAndCountsOfTheWholeText) {
    for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
        const std::vector<std::string>& pairs = encoding == TextEncoding::Cp932 ? kCp932Pairs : kUtf8Pairs;
        auto cascade = std::make_shared<const LineCascade>(pairs, encoding);
        ASSERT_TRUE(cascade->Applies());
        ExpectTheWholeText(GetParam(), std::move(cascade), pairs, encoding);
    }
}

// A short list, each piece through the RewriteStream of the thread that takes it: lists whose pairs
// interact and lists whose pairs cannot (one pass for all of them).
TEST_P(LinePieces, ThroughAStreamPerThreadGiveTheBytesAndCountsOfTheWholeText) {
    for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
        const bool cp932 = encoding == TextEncoding::Cp932;
        for (const std::vector<std::string>* pairs :
             {cp932 ? &kCp932Pairs : &kUtf8Pairs, cp932 ? &kCp932Apart : &kUtf8Apart}) {
            ASSERT_TRUE(LineCascade::AppliesTo(*pairs, encoding));
            SCOPED_TRACE(pairs == &kCp932Apart || pairs == &kUtf8Apart ? "apart" : "interacting");
            ExpectTheWholeText(GetParam(), nullptr, *pairs, encoding);
        }
    }
}

// The first lines of a list (its head) through a stream per thread, the rest through the cascade over the
// head's result: every cut of lists whose pairs interact across it ("a=x" makes the later "x\r", "B=yy"
// the later "ya", "bb" a deletion joins, a trail byte the head turns into "\\"), counts in list order.
TEST_P(LinePieces, SplitAfterTheHeadGiveTheBytesAndCountsOfTheWholeText) {
    for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
        const bool cp932 = encoding == TextEncoding::Cp932;
        std::vector<std::string> pairs = cp932 ? kCp932Pairs : kUtf8Pairs;
        // Apart pairs first, then the interacting ones: a head of one pass, a head of a pass and single
        // pairs, a head that ends within the interacting pairs.
        const std::vector<std::string>& apart = cp932 ? kCp932Apart : kUtf8Apart;
        pairs.insert(pairs.begin(), apart.begin(), apart.end() - 2);
        for (const std::size_t head : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{9},
                                       std::size_t{12}, pairs.size() - 1}) {
            SCOPED_TRACE("head " + std::to_string(head) + " " + std::string(EncodingName(encoding)));
            auto cascade = std::make_shared<const LineCascade>(
                std::vector<std::string>(pairs.begin() + static_cast<std::ptrdiff_t>(head), pairs.end()),
                encoding);
            ASSERT_TRUE(cascade->Applies());
            ExpectTheWholeText(GetParam(), std::move(cascade), pairs, encoding);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinePieces, ::testing::ValuesIn(kPieceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sink that fails (the output limit) leaves the object ready for the next text once reset, with
// pieces still under way on other threads; dropping it then stops them. With the cascade and with a
// stream per thread.
TEST(LinePiecesFaults, ASinkThatThrowsLeavesItReadyForTheNextText) {
    for (const auto& cascade :
         {std::make_shared<const LineCascade>(kCp932Pairs), std::shared_ptr<const LineCascade>()})
        for (const unsigned threads : {1u, 2u}) {
            LinePieceRewrite lines(cascade, kCp932Pairs, TextEncoding::Cp932, {64, 256, threads, 2, true});
            const std::string text = RandomText(TextEncoding::Cp932, 7, 50'000, 10);
            std::size_t taken = 0;
            const LinePieceRewrite::Sink failing = [&](std::string_view piece) {
                taken += piece.size();
                if (taken > 5'000) throw std::runtime_error("limit");
            };
            EXPECT_THROW(
                {
                    for (std::size_t at = 0; at < text.size(); at += 1000)
                        lines.Write(text.substr(at, 1000), failing);
                    lines.Finish(failing);
                },
                std::runtime_error);
            lines.Reset();
            std::vector<std::size_t> counts;
            EXPECT_TRUE(Rewritten(lines, text, 4096) == RewriteText(text, kCp932Pairs, &counts))
                << threads << (cascade ? " cascade" : " streams");
            EXPECT_EQ(lines.Counts(), counts);
            // Abandoned in the middle of a text, pieces under way.
            lines.Reset();
            lines.Write(text, [](std::string_view) {});
        }
}

// Lines of `count` pairs.
std::vector<std::string> Repeated(const std::string& line, int count) {
    return std::vector<std::string>(static_cast<std::size_t>(count), line);
}

TEST(LinePiecesPlan, ResultGrowthBound) {
    struct GrowthCase {
        const char* name;
        std::vector<std::string> pairs;
        double bound;  // infinity: none
    } cases[] = {
        {"NothingGrows", {"abc=x", "d=e", "=zzzz"}, 1},
        {"OnePairDoubles", {"a=aa"}, 2},
        // Each makes the next one's target: 2^80.
        {"DoublingsChain", Repeated("a=aa", 80), std::pow(2.0, 80)},
        {"GrowsWithoutEnd", Repeated("a=" + std::string(1000, 'a'), 110), INFINITY},
        // A hundred tags each turned into a long text none of the others can make: each grows alone.
        {"TagsIntoLongTexts", {}, 50},
        // "b" is made by the first pair, then "b=bbbb": 2 * 4; the tags each double alone.
        {"MakesALaterTarget",
         {"a=ab", "{$x}=....", "b=bbbb", "c=cc", "{$a}=........", "{$b}=........", "{$c}=........",
          "{$d}=........", "{$e}=........", "{$f}=........", "{$g}=........", "{$h}=........"},
         8},
        // A deletion may join what an earlier pair wrote into any later target.
        {"ADeletionJoins",
         {"{$x}=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "-=", "qq=qqqqqqqqqqqqqqqqqqqqqqqqqqqq"},
         10 * 14},
    };
    for (int i = 0; i < 100; ++i)
        cases[4].pairs.push_back("{$t" + std::to_string(i) +
                                 "}=" + std::string(50 * (4 + std::to_string(i).size()), '.'));
    for (const GrowthCase& c : cases)
        for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
            const double bound = ResultGrowthBound(c.pairs, encoding);
            if (std::isinf(c.bound))
                EXPECT_TRUE(std::isinf(bound)) << c.name << " " << bound;
            else
                EXPECT_DOUBLE_EQ(bound, c.bound) << c.name << " " << EncodingName(encoding);
        }
}

TEST(LinePiecesPlan, WhichListsRunLineByLine) {
    std::vector<std::string> tags;
    for (std::size_t i = 0; i < kLinePiecesFrom + 36; ++i)
        tags.push_back("{$t" + std::to_string(i) + "}=v" + std::to_string(i));
    const auto plan = PlanLinePieces(tags, TextEncoding::Cp932);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->piece, 512u * 1024);
    EXPECT_TRUE(PlanLinePieces(tags, TextEncoding::Utf8));
    // Fewer targets than the threshold (empty ones do not count).
    std::vector<std::string> few(tags.begin(), tags.begin() + (kLinePiecesFrom - 1));
    few.insert(few.end(), 10, "=x");
    EXPECT_FALSE(PlanLinePieces(few, TextEncoding::Cp932));
    // A lone lead byte at the end of a target or a replacement: the LineCascade cannot take it.
    std::vector<std::string> lone = tags;
    lone.push_back("LINE=\x83");
    EXPECT_FALSE(PlanLinePieces(lone, TextEncoding::Cp932));
    // Replacements that could make a piece's result too long to hold, and smaller pieces for long ones.
    EXPECT_FALSE(
        PlanLinePieces(Repeated("a=aa", static_cast<int>(kLinePiecesFrom) + 100), TextEncoding::Cp932));
    std::vector<std::string> snippets = tags;
    snippets.push_back("{$page}=" + std::string(5'000, '.'));
    const auto small = PlanLinePieces(snippets, TextEncoding::Cp932);
    ASSERT_TRUE(small);
    EXPECT_LT(small->piece, 512u * 1024);
    EXPECT_GE(small->longLine, small->piece);
    // A long list is not for the streams.
    EXPECT_FALSE(PlanStreamPieces(tags, TextEncoding::Cp932));
}

// `count` tags "{$<name><i>}", each turned into `value` or, without one, "v<i>"; from `first` on.
std::vector<std::string> Tags(const std::string& name, int count, const std::string& value = "",
                              int first = 0) {
    std::vector<std::string> lines;
    for (int i = first; i < first + count; ++i)
        lines.push_back("{$" + name + std::to_string(i) +
                        "}=" + (value.empty() ? "v" + std::to_string(i) : value));
    return lines;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A long list splits after its leading runs of pairs that cannot interact, each long enough for one pass;
// a head too short, or one that would leave nothing to the cascade, keeps the cascade for the whole list.
TEST(LinePiecesPlan, WhereALongListSplits) {
    // A hundred tags that cannot interact, then tags each turned into "x": "{$" "x" "1}" is the next
    // one's target, so from the second of them on each is a run of its own.
    const std::vector<std::string> generator = Joined(Tags("t", 100), Tags("x", 950, "x"));
    struct SplitCase {
        const char* name;
        std::vector<std::string> pairs;
        std::size_t head;
    } cases[] = {
        {"TagsThenInteracting", generator, 101},
        // Empty targets count for nothing, wherever they stand.
        {"EmptyTargetsInTheHead", Joined({"=a", "=b"}, generator), 103},
        // One run for the whole list: cut where the head stops looking, the rest for the cascade.
        {"OneLongRun", Tags("t", 1100), kLineHeadMost},
        // One run that leaves no target after it.
        {"NothingAfterTheHead", Joined(Tags("t", 1000), {"=a"}), 0},
        // Too few pairs in one pass.
        {"ShortHead", Joined(Tags("t", static_cast<int>(kLineHeadFrom) - 2), Tags("x", 1000, "x")), 0},
        {"NoLongRunFirst", Joined(Tags("x", 1000, "x"), Tags("t", 100)), 0},
        // A lone pair first ends the head before it begins.
        {"SingleFirst", Joined(Joined({"a=b", "b=c"}, Tags("t", 100)), Tags("x", 1000, "x")), 0},
    };
    for (const SplitCase& c : cases)
        for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::string(EncodingName(encoding)));
            EXPECT_EQ(LineHead(c.pairs, encoding), c.head);
            const auto plan = PlanLinePieces(c.pairs, encoding);
            ASSERT_TRUE(plan);
            EXPECT_EQ(plan->head, c.head);
            ASSERT_TRUE(plan->cascade);
            EXPECT_EQ(plan->cascade->PairCount(), c.pairs.size() - c.head);
        }
}

// The plan's split over texts where the head makes the cascade's targets ("{${$x0}1}" becomes "{$x1}",
// then "x"), on one thread and two, with the pairs' counts.
TEST(LinePiecesPlan, TheSplitGivesTheBytesAndCountsOfTheWholeText) {
    const std::vector<std::string> pairs = Joined(Joined(Tags("t", 100), Tags("x", 950, "x")), {"xx=y"});
    // "ア" and "表" (whose trail byte is "\\") in either encoding.
    std::vector<std::string> parts = {"{$t", "{$x", "{$",    "}",     "x",    "X", "0", "1",        "7",
                                      "12",  "\n",  "{$T3}", "{$x0}", "\r\n", "",  "",  "{${$x0}1}"};
    for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
        if (encoding == TextEncoding::Cp932) {
            parts[14] = "\x83\x41";
            parts[15] = "\x95\x5C";
        } else {
            parts[14] = "\xE3\x82\xA2";
            parts[15] = "\xE8\xA1\xA8";
        }
        std::mt19937 random(5);
        std::string input;
        while (input.size() < 200'000) input += parts[random() % parts.size()];
        const auto plan = PlanLinePieces(pairs, encoding);
        ASSERT_TRUE(plan);
        ASSERT_EQ(plan->head, 101u);
        std::vector<std::size_t> counts;
        const std::string expected = RewriteText(input, pairs, &counts, encoding);
        ASSERT_GT(counts[101], 0u);  // "{$x1}"
        for (const unsigned threads : {1u, 2u}) {
            LinePieceRewrite lines(plan->cascade, pairs, encoding, {4096, 16384, threads, 2, true});
            EXPECT_TRUE(Rewritten(lines, input, 10'000) == expected)
                << EncodingName(encoding) << " " << threads;
            EXPECT_EQ(lines.Counts(), counts) << EncodingName(encoding) << " " << threads;
        }
    }
}

// A shorter list that can run line by line gets pieces through streams, on the same terms.
TEST(LinePiecesPlan, WhichShortListsRunInPiecesThroughStreams) {
    for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
        const std::vector<std::string>& pairs = encoding == TextEncoding::Cp932 ? kCp932Pairs : kUtf8Pairs;
        const auto plan = PlanStreamPieces(pairs, encoding);
        ASSERT_TRUE(plan) << EncodingName(encoding);
        EXPECT_FALSE(plan->cascade);
        EXPECT_EQ(plan->piece, 512u * 1024);
        EXPECT_FALSE(PlanLinePieces(pairs, encoding));
        // A line feed in a target.
        std::vector<std::string> lineFeed = pairs;
        lineFeed.push_back("a\nb=c");
        EXPECT_FALSE(LineCascade::AppliesTo(lineFeed, encoding));
        EXPECT_FALSE(PlanStreamPieces(lineFeed, encoding));
    }
    // A lone lead byte at the end of a target or a replacement, in CP932 only: exactly where the
    // cascade itself does not apply.
    for (const std::string line : {"LINE=\x83", "\x83=x", "a\x83\x83=c\n", "a=b"}) {
        std::vector<std::string> pairs = kCp932Pairs;
        pairs.push_back(line);
        for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
            const bool applies = LineCascade(pairs, encoding).Applies();
            EXPECT_EQ(LineCascade::AppliesTo(pairs, encoding), applies) << testsupport::Escaped(line);
            EXPECT_EQ(PlanStreamPieces(pairs, encoding).has_value(), applies) << testsupport::Escaped(line);
        }
    }
    // No targets at all, or only empty ones: the empty list keeps its own way; so does a single target.
    EXPECT_FALSE(PlanStreamPieces({}, TextEncoding::Cp932));
    EXPECT_FALSE(PlanStreamPieces({"=x", "="}, TextEncoding::Cp932));
    EXPECT_FALSE(PlanStreamPieces({"=x", "a=b", "="}, TextEncoding::Cp932));
    EXPECT_TRUE(PlanStreamPieces({"=x", "a=b", "c=d"}, TextEncoding::Cp932));
    // A list that could grow a text without end keeps the one stream; one that grows much, smaller pieces.
    EXPECT_FALSE(PlanStreamPieces(Repeated("a=" + std::string(1000, 'a'), 110), TextEncoding::Cp932));
    const auto small =
        PlanStreamPieces({"{$page}=" + std::string(5'000, '.'), "{$name}=x"}, TextEncoding::Cp932);
    ASSERT_TRUE(small);
    EXPECT_LT(small->piece, 512u * 1024);
    // Shorter than a given threshold only.
    EXPECT_FALSE(PlanStreamPieces(kCp932Pairs, TextEncoding::Cp932, kCp932Pairs.size()));
    EXPECT_TRUE(PlanStreamPieces(kCp932Pairs, TextEncoding::Cp932, kCp932Pairs.size() + 1));
}

}  // namespace
