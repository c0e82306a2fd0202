// The changed places of a rewrite: constructed cases, then random CP932 texts against a model that
// carries a "changed" flag with every byte through the plain rewrite pass.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rewrite/Rewrite.h"
#include "rewrite/RewriteChanges.h"
#include "tests/rewrite/ReferenceModel.h"
#include "tests/support/Printing.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

using Ranges = std::vector<ChangedRange>;

// A constructed case: the text, the pair lines, and the expected rewritten text with its changed
// ranges as result offsets. An empty range such as {1, 1} marks a place where bytes were taken
// out.
struct ChangeCase {
    const char* name;
    std::string text;
    std::vector<std::string> pairs;
    std::string result;
    Ranges ranges;
};

// Lets gtest show a case by name and escaped text rather than as raw bytes.
void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name << ": " << testsupport::Escaped(c.text);
}

class ChangedRangesCase : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedRangesCase, GivesThePlacesOfTheResult) {
    const ChangeCase& c = GetParam();
    std::string result;
    // ChangedRanges also writes the rewritten text, which must match both the stated result and
    // RewriteText.
    const Ranges ranges = ChangedRanges(c.text, c.pairs, &result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(result, RewriteText(c.text, c.pairs));
    // The size is asserted first so that the loop below never indexes past either vector.
    ASSERT_EQ(ranges.size(), c.ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].start, c.ranges[i].start) << "range " << i;
        EXPECT_EQ(ranges[i].end, c.ranges[i].end) << "range " << i;
    }
}

// In "the same bytes change nothing", "Abc" is still rewritten to "abc" and gives {0, 3}, while
// the second "abc" already equals its replacement and gives no range.
INSTANTIATE_TEST_SUITE_P(
    Constructed, ChangedRangesCase,
    testing::Values(
        ChangeCase{"no pairs", "abc", {}, "abc", {}}, ChangeCase{"no match", "abc", {"x=y"}, "abc", {}},
        ChangeCase{"scattered, longer", "a.a.a", {"a=xyz"}, "xyz.xyz.xyz", {{0, 3}, {4, 7}, {8, 11}}},
        ChangeCase{"scattered, shorter", "-abc-abc-", {"ABC=z"}, "-z-z-", {{1, 2}, {3, 4}}},
        ChangeCase{"side by side are one", "aab", {"a=x"}, "xxb", {{0, 2}}},
        ChangeCase{"taken out", "a-b-c", {"-="}, "abc", {{1, 1}, {2, 2}}},
        ChangeCase{"taken out side by side", "a--b", {"-"}, "ab", {{1, 1}}},
        ChangeCase{"the same bytes change nothing", "Abc abc", {"abc=abc"}, "abc abc", {{0, 3}}},
        ChangeCase{"a later pair moves earlier places",
                   "a b a",
                   {"b=long", "a=1"},
                   "1 long 1",
                   {{0, 1}, {2, 6}, {7, 8}}},
        ChangeCase{
            "a later pair inside a changed place", "{$t}!", {"{$t}=one two", "TWO=2"}, "one 2!", {{0, 5}}},
        ChangeCase{"a later pair across a changed place's edge", "xa", {"a=b", "xb=q"}, "q", {{0, 1}}},
        ChangeCase{"undone by a later pair", "cat", {"cat=dog", "dog=cat"}, "cat", {{0, 3}}},
        ChangeCase{"never on a trail byte", "\x95\x5C\\", {"\\=/"}, "\x95\x5C/", {{2, 3}}},
        ChangeCase{"double-byte letters in any case", "\x82\x60\x82\x81", {"\x82\x81=z"}, "zz", {{0, 2}}},
        ChangeCase{"line breaks", "a\r\nb", {"\r\n=<br>"}, "a<br>b", {{1, 5}}},
        ChangeCase{"an empty target does nothing", "abc", {"=x", "b=y"}, "ayc", {{1, 2}}}));

// The model: every byte of the text carries whether a replacement wrote it, and every place between
// bytes whether a replacement took text out there; the pass is the reference's walk.
struct Marked {
    std::string bytes;
    std::vector<bool> changed;  // per byte
    // cut[p] is the place just before byte p, so cut[bytes.size()] is the place after the last
    // byte.
    std::vector<bool> cut;      // per place, bytes.size() + 1
};

// Applies one pair to the marked text. After each match the search resumes at `from` and keeps
// stepping by characters of the folded copy. The byte-wise comparison with the replacement is
// case-sensitive, so a match that differs only in case still counts as a change.
Marked ModelPair(const Marked& in, const std::string& target, const std::string& replacement) {
    if (target.empty()) return in;
    const std::string folded = AnsiCaseFold(in.bytes);
    const std::string ft = AnsiCaseFold(target);
    Marked out;
    // The place before the first byte is pushed here, and keep adds the place after each kept
    // byte, so `cut` stays one entry longer than `bytes`.
    out.cut.push_back(in.cut[0]);
    std::size_t i = 0;
    // Copies input bytes from `i` up to `to` with their flags; `i` is always the first input byte
    // not yet consumed.
    const auto keep = [&](std::size_t to) {
        for (; i < to; ++i) {
            out.bytes += in.bytes[i];
            out.changed.push_back(in.changed[i]);
            out.cut.push_back(in.cut[i + 1]);
        }
    };
    std::size_t from = 0;
    for (;;) {
        std::size_t found = std::string::npos;
        for (std::size_t k = from; k < folded.size(); k += IsDBCSLeadByte(folded[k]) ? 2 : 1)
            if (folded.size() - k >= ft.size() && folded.compare(k, ft.size(), ft) == 0) {
                found = k;
                break;
            }
        if (found == std::string::npos) break;
        from = found + ft.size();
        if (in.bytes.compare(found, ft.size(), replacement) == 0) continue;  // nothing changes
        keep(found);
        // A deletion marks the place right after the last kept byte, which is where the match
        // stood.
        if (replacement.empty()) out.cut.back() = true;
        for (const char c : replacement) {
            out.bytes += c;
            out.changed.push_back(true);
            out.cut.push_back(false);
        }
        // The matched bytes and the places inside them are dropped. The place after the match
        // keeps any cut already made there, so a later pair can widen an earlier deletion.
        i = from;
        out.cut.back() = out.cut.back() || in.cut[i];
    }
    keep(in.bytes.size());
    return out;
}

Ranges ModelRanges(const std::string& text, const std::vector<std::string>& pairs, std::string* result) {
    Marked m{text, std::vector<bool>(text.size(), false), std::vector<bool>(text.size() + 1, false)};
    for (const std::string& line : pairs) {
        // A target ending in a lone lead byte makes the following "=" a trail byte, so SplitPair
        // cuts the line further on or not at all; the model splits the line the way RewriteText
        // does.
        const auto [target, replacement] = reference::SplitPair(line);
        m = ModelPair(m, target, replacement);
    }
    Ranges ranges;
    // A range that starts at or before the last range's end is merged into it: changed bytes 0 and
    // 1 give {0, 1} and then {1, 2}, which merge into {0, 2}.
    const auto add = [&](std::size_t start, std::size_t end) {
        if (!ranges.empty() && start <= ranges.back().end) {
            ranges.back().end = std::max(ranges.back().end, end);
        } else {
            ranges.push_back({start, end});
        }
    };
    // A cut at p is added before byte p, so the ranges come out sorted by start.
    for (std::size_t p = 0; p <= m.bytes.size(); ++p) {
        if (m.cut[p]) add(p, p);
        if (p < m.bytes.size() && m.changed[p]) add(p, p + 1);
    }
    *result = m.bytes;
    return ranges;
}

const std::vector<std::string> kPieces = {"a",        "A",        "b",        "-",        "\\",
                                          "{$",       "}",        "\r\n",     "\x95\x5C", "\x83\x41",
                                          "\x83\x61", "\x82\x60", "\x82\x81", "\x83",     "\x41"};

TEST(ChangedRanges, MatchTheByteModelOnRandomTexts) {
    std::mt19937 engine(17);
    // Returns a uniform value in [0, n - 1].
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    };
    const auto piece = [&](std::size_t count) {
        std::string s;
        for (std::size_t k = 0; k < count; ++k) s += kPieces[below(kPieces.size())];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        // Texts have 0 to 39 pieces. Each list has 0 to 4 pairs, with targets of 1 or 2 pieces and
        // replacements of 0 to 2 pieces.
        const std::string text = piece(below(40));
        std::vector<std::string> pairs;
        for (std::size_t k = below(5); k > 0; --k)
            pairs.push_back(piece(1 + below(2)) + "=" + piece(below(3)));
        std::string expected;
        const Ranges model = ModelRanges(text, pairs, &expected);
        std::string result;
        const Ranges ranges = ChangedRanges(text, pairs, &result);
        ASSERT_EQ(result, RewriteText(text, pairs)) << testsupport::Escaped(text);
        ASSERT_EQ(expected, result) << testsupport::Escaped(text);
        ASSERT_EQ(ranges, model) << "round " << round << ": " << testsupport::Escaped(text);
    }
}

}  // namespace
