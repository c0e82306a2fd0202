// The rewrite report against plain models: counts and refused trail-byte matches on random CP932
// texts, left-over tags against the tag listing, and the interaction finder on constructed pairs.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
#include "rewrite/RewriteReport.h"
#include "rewrite/TagList.h"
#include "tests/rewrite/ReferenceModel.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

// Pieces that collide: trail bytes equal to ASCII letters, "\", "{", "}" and "$", letters of both
// cases, double-byte letters that fold, Roman numerals, line breaks of every kind.
const std::vector<std::string> kPieces = {
    "a",        "A",        "b",        "B",        "\\",       "{$",       "}",        "$",
    "\r\n",     "\r",       "\n",       " ",        "\x95\x5C", "\x83\x41", "\x83\x61", "\x82\x7B",
    "\x82\x81", "\x82\x60", "\x81\x7D", "\x89\x24", "\xEE\xEF", "\x87\x54", "\xFA\x40", "\xB1",
    "\x83",     "\x95",     "\x82",     "\x7B",     "\x41",     "\x62",
};

// Makes indices and texts for the random tests from a fixed seed, so each test repeats the same
// rounds every run.
class Random {
public:
    explicit Random(unsigned seed) : FEngine(seed) {}
    // Returns a number from 0 to n - 1; n must be at least 1, because n - 1 wraps for 0, and every
    // caller here passes at least 1.
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(FEngine); }
    // Counts pieces, not bytes, so a text can end with a lone lead byte such as "\x83", and a
    // lead-byte piece can take the first byte of the next piece as its trail byte.
    std::string Text(std::size_t pieces) {
        std::string s;
        for (std::size_t i = 0; i < pieces; ++i) s += kPieces[Below(kPieces.size())];
        return s;
    }

private:
    std::mt19937 FEngine;
};

// The plain model of one pair: the reference pass's walk with the places it replaces kept, then every
// position off its character starts whose bytes, folded as if a character began there, are the
// folded target, counted from the left without overlapping and not inside a replaced place.
PairOutcome PlainOutcome(const std::string& text, const std::string& target) {
    PairOutcome outcome;
    // An empty target counts nothing and refuses nothing, as the "=x" rows in the cases expect.
    if (target.empty()) return outcome;
    const std::string ft = AnsiCaseFold(target);
    const std::string folded = AnsiCaseFold(text);
    // start marks each character start the walk visits, and taken marks every byte inside a
    // counted match; the refusal pass below skips both.
    std::vector<bool> start(text.size() + 1, false), taken(text.size() + 1, false);
    std::size_t from = 0;
    for (;;) {
        std::size_t found = std::string::npos;
        // Stepping two bytes after a lead byte means a trail byte is never tried as a start; a
        // lead byte at the very end steps past the size and ends the loop.
        for (std::size_t i = from; i < text.size(); i += IsDBCSLeadByte(text[i]) ? 2 : 1) {
            start[i] = true;
            // The size check keeps compare inside the text before the folded bytes at i are set
            // against the folded target.
            if (text.size() - i >= ft.size() && folded.compare(i, ft.size(), ft) == 0) {
                found = i;
                break;
            }
        }
        if (found == std::string::npos) break;
        ++outcome.count;
        for (std::size_t k = found; k < found + ft.size(); ++k) taken[k] = true;
        // The search resumes right after the match in the same unchanged text; this agrees with
        // the rewrite because a replacement is never searched again by its own pair.
        from = found + ft.size();
    }
    // refusedEnd keeps refused places from overlapping. Trace for "\x95\x5C\x5C\x5C" with target
    // "\\\\": the walk counts the match at 2; p = 1 is a trail byte that matches, so it is refused
    // and refusedEnd becomes 3; p = 2 is taken, giving count 1 and refused 1.
    std::size_t refusedEnd = 0;
    for (std::size_t p = 0; p + ft.size() <= text.size(); ++p) {
        if (start[p] || taken[p] || p < refusedEnd) continue;
        // Folds the tail from p instead of reading folded at p, so that byte p is folded as a
        // character start and not as the trail half of the character before it.
        if (AnsiCaseFold(text.substr(p)).compare(0, ft.size(), ft) != 0) continue;
        ++outcome.refused;
        refusedEnd = p + ft.size();
    }
    return outcome;
}

// Checks the whole result against the reference rewrite and each pair against the plain model;
// current follows the reference replacement, so pair k is modelled on the text that the earlier
// pairs left.
TEST(CountPairs, MatchesThePlainModelOnRandomTexts) {
    Random random(17);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random.Text(1 + random.Below(40));
        std::vector<std::string> lines;
        const std::size_t pairs = 1 + random.Below(4);
        for (std::size_t k = 0; k < pairs; ++k)
            lines.push_back(random.Text(1 + random.Below(2)) + "=" + random.Text(random.Below(3)));
        std::string result;
        const std::vector<PairOutcome> got = CountPairs(text, lines, &result);
        ASSERT_EQ(result, reference::RewriteText(text, lines)) << round;
        std::string current = text;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const auto [target, replacement] = reference::SplitPair(lines[k]);
            const PairOutcome want = PlainOutcome(current, target);
            ASSERT_EQ(got[k].count, want.count) << "round " << round << " pair " << k;
            ASSERT_EQ(got[k].refused, want.refused) << "round " << round << " pair " << k;
            current = reference::ReplaceAllIgnoringCase(current, target, replacement);
        }
    }
}

// counts and refused run parallel to lines. For example, "aaa" with "a=bb" becomes six b's, so
// "B=c" then counts 6.
TEST(CountPairs, Cases) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
        std::vector<std::size_t> counts;
        std::vector<std::size_t> refused;
    };
    const Case cases[] = {
        {"a backslash in the trail byte of a kanji is refused", "\x95\x5C\\", {"\\=/"}, {1}, {1}},
        {"letters in trail bytes are refused case-blind",
         "\x83\x41\x83\x61"
         "a",
         {"A=x"},
         {1},
         {2}},
        {"later pairs count on the text of the earlier ones", "aaa", {"a=bb", "B=c"}, {3, 6}, {0, 0}},
        {"a pair that finds nothing counts zero", "abc", {"x=y", "abc="}, {0, 1}, {0, 0}},
        {"an empty target and a line without a target", "abc", {"=x", ""}, {0, 0}, {0, 0}},
        {"refused places do not overlap", "\x95\x5C\x5C\x5C", {"\\\\=."}, {1}, {1}},
        {"a tag opened in a trail byte", "\x82{$a}", {"{$a}=v"}, {0}, {1}},
    };
    for (const Case& c : cases) {
        // The overload without a result pointer must give the same outcomes.
        const std::vector<PairOutcome> got = CountPairs(c.text, c.lines);
        ASSERT_EQ(got.size(), c.lines.size()) << c.name;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].count, c.counts[k]) << c.name << " pair " << k;
            EXPECT_EQ(got[k].refused, c.refused[k]) << c.name << " pair " << k;
        }
    }
}

// Line numbers start at 1, and each CR LF, lone CR or LF is one break. A tag left open gets its
// brace added in the listing.
TEST(LeftoverTags, LinesAndTags) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, std::size_t>> tags;
    };
    const Case cases[] = {
        {"none", "plain text\r\n", {}},
        {"lines by CR LF, CR and LF",
         "{$a}\r\n{$b}\rx\n{$c}{$a}",
         {{"{$a}", 1}, {"{$b}", 2}, {"{$c}", 4}, {"{$a}", 4}}},
        {"an unclosed tag gets its brace", "x\n{$name", {{"{$name}", 2}}},
        {"empty names and names over CR LF are not tags", "{$}{$a\r\nb}{$ok}", {{"{$ok}", 2}}},
        {"no tag in a trail byte", "\x82{$a}", {}},
        {"a brace in a trail byte does not close the tag", "{$\x81}x}", {{"{$\x81}x}", 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<LeftoverTag> got = LeftoverTags(c.text);
        ASSERT_EQ(got.size(), c.tags.size()) << c.name;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].tag, c.tags[k].first) << c.name;
            EXPECT_EQ(got[k].line, c.tags[k].second) << c.name;
            // The offset points at the opening "{$" even when the tag has a brace added, as in
            // "{$name".
            EXPECT_EQ(c.text.compare(got[k].offset, 2, "{$"), 0) << c.name;
        }
    }
}

// On random texts: the same tags as the tag listing lists, and the line each starts on.
TEST(LeftoverTags, AgreeWithTheTagListing) {
    // Compares sets of folded keys, so the order and repeats of the two listings may differ. Only
    // the line numbers are checked tag by tag.
    Random random(4);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = random.Text(1 + random.Below(30));
        const std::vector<LeftoverTag> got = LeftoverTags(text);
        PairList listed;
        ListTags(text, listed);
        std::set<std::string> want, have;
        for (const std::string& line : listed.Lines()) want.insert(AnsiCaseFold(PairList::KeyOf(line)));
        for (const LeftoverTag& tag : got) {
            have.insert(AnsiCaseFold(tag.tag));
            const std::string before = text.substr(0, tag.offset);
            std::size_t line = 1;
            for (std::size_t i = 0; i < before.size(); ++i)
                if (before[i] == '\n' || (before[i] == '\r' && text[i + 1] != '\n')) ++line;
            ASSERT_EQ(tag.line, line) << round;
        }
        ASSERT_EQ(have, want) << round;
    }
}

// The fields of one interaction, compared as a whole; the explanation is left out and checked
// apart.
struct Found {
    InteractionKind kind;
    std::size_t first, second;
    bool joined;
    friend bool operator==(const Found&, const Found&) = default;
};

// Keeps the finder's order, so the expected lists must match it.
std::vector<Found> Shape(const std::vector<PairInteraction>& list) {
    std::vector<Found> out;
    for (const PairInteraction& x : list) out.push_back({x.kind, x.first, x.second, x.joined});
    return out;
}

// The fields are kind, first row, second row, joined. Joined marks a target made across the
// replacement's edge with the text beside it.
TEST(FindInteractions, EachKind) {
    using K = InteractionKind;
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Found> want;
    };
    const Case cases[] = {
        {"independent rows", {"cat=dog", "{$a}=x", "{$b}=y"}, {}},
        {"a replacement holding a later target", {"a=xBy", "b=c"}, {{K::Creates, 0, 1, false}}},
        {"case-blind", {"a=XBY", "b=c"}, {{K::Creates, 0, 1, false}}},
        {"a later target the earlier replacement cannot make", {"b=c", "a=xBy"}, {}},
        {"a replacement ending where a target begins", {"a={$", "{$t}=v"}, {{K::Creates, 0, 1, true}}},
        {"a replacement beginning where a target ends", {"a=t}", "{$t}=v"}, {{K::Creates, 0, 1, true}}},
        {"a replacement inside a target", {"x=it", "{$title}=v"}, {{K::Creates, 0, 1, true}}},
        {"not in the trail byte of a replacement", {"a=\x95\x5C", "\\=/"}, {}},
        {"not joined over half a character", {"a=\x95", "\\x=y"}, {}},
        {"targets inside one another", {"{$title}=X", "title=U"}, {{K::Contains, 0, 1, false}}},
        {"a target inside a later one", {"it=x", "{$title}=T"}, {{K::Contains, 0, 1, false}}},
        {"the same target in two letter cases", {"abc=1", "ABC=2"}, {{K::Contains, 0, 1, false}}},
        {"overlapping targets", {"abc=1", "cd=2"}, {{K::Overlaps, 0, 1, false}}},
        {"overlapping the other way", {"cd=1", "abc=2"}, {{K::Overlaps, 0, 1, false}}},
        {"a row that undoes another", {"a=b", "B=A"}, {{K::Undoes, 0, 1, false}}},
        {"an empty target takes no part", {"=a", "a=b"}, {}},
        {"a deletion creates nothing by itself", {"a=", "b=c"}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<PairInteraction> got = FindInteractions(c.lines);
        EXPECT_EQ(Shape(got), c.want) << c.name;
        for (const PairInteraction& x : got) {
            EXPECT_FALSE(x.explanation.empty()) << c.name;
            // Each explanation names the first row counted from 1, and it appears in the text
            // given for its second row.
            EXPECT_NE(x.explanation.find(std::to_string(x.first + 1)), std::string::npos) << c.name;
            EXPECT_NE(InteractionsOfRow(got, x.second).find(x.explanation), std::string::npos) << c.name;
        }
        // The per-row texts for the whole list must equal what InteractionsOfRow gives for each
        // row alone.
        const std::vector<std::string> byRow = InteractionsByRow(got, c.lines.size());
        ASSERT_EQ(byRow.size(), c.lines.size());
        for (std::size_t row = 0; row < c.lines.size(); ++row)
            EXPECT_EQ(byRow[row], InteractionsOfRow(got, row)) << c.name << ", row " << row;
    }
}

// True when the text ends with a lead byte that has no trail byte.
bool EndsWithLoneLead(const std::string& s) {
    // Walks by character and stops only at a lead byte in the last place. "\x83\x41\x83" stops at
    // 2 and gives true; "\x83\x41" runs to 2, which is the size, and gives false.
    std::size_t i = 0;
    while (i < s.size() && !(IsDBCSLeadByte(s[i]) && i + 1 == s.size())) i += IsDBCSLeadByte(s[i]) ? 2 : 1;
    return i < s.size();
}

// Two rows the finder reports nothing about in either order give the same result in either order, on
// texts made to collide. Deletions and replacements ending with a lone lead byte join the text beside
// them into anything and are left out of the finder's reach.
TEST(FindInteractions, RowsItLeavesOutCommute) {
    Random random(8);
    int checked = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::string> lines;
        for (int k = 0; k < 2; ++k) {
            // A replacement always has at least one piece, so no deletions occur; a pair is
            // dropped when its replacement ends with a lone lead byte, which leaves fewer than two
            // rows and skips the round.
            const std::string replacement = random.Text(1 + random.Below(2));
            if (!EndsWithLoneLead(replacement))
                lines.push_back(random.Text(1 + random.Below(2)) + "=" + replacement);
        }
        if (lines.size() < 2) continue;
        const std::vector<std::string> swapped = {lines[1], lines[0]};
        // Only pairs with nothing reported in either order are tried.
        if (!FindInteractions(lines).empty() || !FindInteractions(swapped).empty()) continue;
        for (int t = 0; t < 5; ++t) {
            const std::string text = random.Text(1 + random.Below(20));
            ASSERT_EQ(reference::RewriteText(text, lines), reference::RewriteText(text, swapped))
                << round << ": " << lines[0] << " / " << lines[1] << " on " << text;
            ++checked;
        }
    }
    // Makes sure enough pairs passed the filter for the check to mean something.
    EXPECT_GT(checked, 1000);
}

TEST(ReportRewrite, GathersAllThree) {
    const std::vector<std::string> lines = {"{$a}=x{$b}", "{$b}=y", "zzz=w"};
    std::string result;
    const RewriteReport report = ReportRewrite("{$a}\r\n{$c}", lines, &result);
    EXPECT_EQ(result, "xy\r\n{$c}");
    ASSERT_EQ(report.pairs.size(), 3u);
    EXPECT_EQ(report.pairs[0].count, 1u);
    EXPECT_EQ(report.pairs[1].count, 1u);
    EXPECT_EQ(report.pairs[2].count, 0u);
    ASSERT_EQ(report.leftoverTags.size(), 1u);
    EXPECT_EQ(report.leftoverTags[0].tag, "{$c}");
    EXPECT_EQ(report.leftoverTags[0].line, 2u);
    ASSERT_EQ(report.interactions.size(), 1u);
    EXPECT_EQ(report.interactions[0].kind, InteractionKind::Creates);
}

}  // namespace
