/*
 * Builds the reports on a rewrite: per-pair counts and the rewritten text via TraceRewrite, the
 * "{$" tags left in a result with their line numbers, and the interactions between pair lines,
 * each with a Japanese explanation. UTF-8 input is handed to the Utf8 counterparts at the top of
 * each public function, while the CP932 path works on bytes with lead-byte checks. Interactions
 * come from one ForEachInteraction walk over the split pairs. FindInteractions dedupes them in a
 * map, while RowInteractionNotes notes each on both its rows, capped per row by RowCollector, with
 * one bit budget shared for exact counts. The tip functions join explanations with newlines.
 */
#include "rewrite/RewriteReport.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "rewrite/Rewrite.h"
#include "rewrite/RewriteTrace.h"
#include "rewrite/TagList.h"
#include "rewrite/Utf8Report.h"
#include "textutil/CodePage.h"
#include "textutil/MbString.h"

namespace kotobane {

namespace {

// The number of line ends (CR LF, lone CR, lone LF) in text[from, to).
std::size_t LineBreaks(std::string_view text, std::size_t from, std::size_t to) {
    // Counts every LF in one pass, then adds each CR whose next byte is not LF, so CR LF counts
    // once: for "a\r\nb\rc\n" the two LFs plus the lone CR give 3.
    const char* p = text.data();
    auto breaks = static_cast<std::size_t>(std::count(p + from, p + to, '\n'));
    for (std::size_t i = from; i < to; ++i) {
        const void* cr = std::memchr(p + i, '\r', to - i);
        if (cr == nullptr) break;
        // Jump to the CR found; the loop's increment resumes the search just past it.
        i = static_cast<std::size_t>(static_cast<const char*>(cr) - p);
        if (i + 1 >= text.size() || text[i + 1] != '\n') ++breaks;
    }
    return breaks;
}

std::string Cp(std::u16string_view text) {
    return Cp932FromUnicode(text);
}

// A target or replacement as an explanation quotes it: up to 30 bytes, never half a character.
std::string Quoted(std::string_view s) {
    // Longer text is cut at the last character boundary within 30 bytes and given an ellipsis:
    // with 29 single bytes then a two-byte character, that character would end at 31, so 29 bytes
    // are kept.
    constexpr std::size_t kMax = 30;
    std::string shown;
    if (s.size() <= kMax) {
        shown.assign(s);
    } else {
        std::size_t end = 0;
        while (end < s.size()) {
            // A lead byte that is the last byte has no trail and counts as one.
            const std::size_t step = IsDBCSLeadByte(s[end]) && end + 1 < s.size() ? 2 : 1;
            if (end + step > kMax) break;
            end += step;
        }
        shown.assign(s.substr(0, end)).append(Cp(u"…"));
    }
    return Cp(u"「") + shown + Cp(u"」");
}

std::string Row(std::size_t row) {
    // Rows are shown 1-based: row 0 reads as 1.
    return std::to_string(row + 1) + Cp(u" 行目");
}

// Builds the Japanese explanation of one interaction in CP932, with a the pair of x.first and b
// that of x.second; Creates picks its wording by the joined flag, Contains by comparing the two
// targets.
std::string Explain(const PairInteraction& x, const std::vector<ReplacePair>& pairs) {
    const ReplacePair& a = pairs[x.first];
    const ReplacePair& b = pairs[x.second];
    switch (x.kind) {
        case InteractionKind::Undoes:
            return Row(x.second) + Cp(u"は ") + Row(x.first) + Cp(u"の置換を元に戻します（") +
                   Quoted(a.target) + Cp(u"→") + Quoted(a.replacement) + Cp(u"→") + Quoted(b.replacement) +
                   Cp(u"）。");
        case InteractionKind::Creates:
            if (x.joined)
                return Row(x.first) + Cp(u"の置換後の文字列") + Quoted(a.replacement) +
                       Cp(u"が前後の文字とつながると ") + Row(x.second) + Cp(u"の置換対象") +
                       Quoted(b.target) + Cp(u"になり、") + Row(x.second) +
                       Cp(u"がそこも置き換えることがあります。");
            return Row(x.first) + Cp(u"の置換後の文字列") + Quoted(a.replacement) + Cp(u"は ") +
                   Row(x.second) + Cp(u"の置換対象") + Quoted(b.target) + Cp(u"を含むため、") +
                   Row(x.second) + Cp(u"は ") + Row(x.first) + Cp(u"が書いた文字列も置き換えます。");
        case InteractionKind::Overlaps:
            return Row(x.first) + Cp(u"の置換対象") + Quoted(a.target) + Cp(u"と ") + Row(x.second) +
                   Cp(u"の置換対象") + Quoted(b.target) + Cp(u"は一部が重なります。両方に当たる箇所は先の ") +
                   Row(x.first) + Cp(u"が置き換えます。");
        // Contains splits three ways: equal targets by AnsiSameText, then b's target shorter than
        // a's, else the wording where a's target is part of b's.
        case InteractionKind::Contains:
            if (AnsiSameText(a.target, b.target))
                return Row(x.first) + Cp(u"と ") + Row(x.second) + Cp(u"の置換対象") + Quoted(a.target) +
                       Cp(u"は同じです。先の ") + Row(x.first) + Cp(u"がすべて置き換えるため、") +
                       Row(x.second) + Cp(u"が置き換える箇所は残りません。");
            if (b.target.size() < a.target.size())
                return Row(x.first) + Cp(u"の置換対象") + Quoted(a.target) + Cp(u"は ") + Row(x.second) +
                       Cp(u"の置換対象") + Quoted(b.target) + Cp(u"を含みます。先に ") + Row(x.first) +
                       Cp(u"が置き換えた箇所の中は ") + Row(x.second) + Cp(u"では置き換わりません。");
            return Row(x.first) + Cp(u"の置換対象") + Quoted(a.target) + Cp(u"は ") + Row(x.second) +
                   Cp(u"の置換対象") + Quoted(b.target) + Cp(u"の一部です。先に ") + Row(x.first) +
                   Cp(u"が置き換えると、") + Row(x.second) + Cp(u"に合う箇所が残らないことがあります。");
    }
    // Reached only by a kind value outside the four handled ones.
    return {};
}

}  // namespace

std::vector<PairOutcome> CountPairs(std::string_view text, const std::vector<std::string>& pairLines,
                                    std::string* result, TextEncoding encoding) {
    // The CP932 counts come from a TraceRewrite given false as its third argument, where
    // ChangedRanges passes true and reads trace.changes.
    if (encoding == TextEncoding::Utf8) return Utf8CountPairs(text, pairLines, result);
    RewriteTrace trace;
    TraceRewrite(text, pairLines, false, {}, trace);
    if (result) *result = std::move(trace.result);
    return std::move(trace.pairs);
}

std::vector<LeftoverTag> LeftoverTags(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) return Utf8LeftoverTags(text);
    std::vector<LeftoverTag> tags;
    std::size_t pos = 0;
    std::size_t line = 1;
    std::size_t counted = 0;  // line breaks are counted up to here
    std::string name;
    for (;;) {
        // Only "{$" starting at a character boundary is considered.
        const std::size_t open = FindAtBoundary(text, pos, "{$");
        if (open == std::string_view::npos) break;
        pos = open;  // a character start: the tag's own search stops right there
        // A false return from NextTag ends the scan; a tag with an empty name is skipped before
        // any line counting.
        if (!NextTag(text, pos, name)) break;
        if (name.empty()) continue;
        line += LineBreaks(text, counted, open);
        counted = open;
        const std::size_t close = FindDelimiter(text, open + 2, "}");
        LeftoverTag tag;
        // With a closing "}" the tag is quoted as it stands in the text; without one it is rebuilt
        // from the name.
        tag.tag = close == std::string_view::npos ? "{$" + name + "}"
                                                  : std::string(text.substr(open, close + 1 - open));
        tag.line = line;
        tag.offset = open;
        tags.push_back(std::move(tag));
    }
    return tags;
}

std::vector<PairInteraction> FindInteractions(const std::vector<std::string>& pairLines,
                                              TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) return Utf8FindInteractions(pairLines);
    std::vector<ReplacePair> pairs(pairLines.size());
    for (std::size_t i = 0; i < pairLines.size(); ++i) pairs[i] = SplitPairLine(pairLines[i]);
    // (first, second, kind) -> joined; a Creates the replacement holds alone outweighs a joined one.
    std::map<std::tuple<std::size_t, std::size_t, int>, bool> found;
    // Repeats of a (first, second, kind) collapse into one entry, and the ordered map makes the
    // list come out sorted by first row, second row, then kind.
    ForEachInteraction(pairs, [&](std::size_t a, std::size_t b, InteractionKind kind, bool joined) {
        const auto key = std::make_tuple(a, b, static_cast<int>(kind));
        const auto it = found.find(key);
        if (it == found.end())
            found.emplace(key, joined);
        else
            it->second = it->second && joined;
    });
    std::vector<PairInteraction> list;
    list.reserve(found.size());
    for (const auto& [key, joined] : found) {
        PairInteraction x;
        x.first = std::get<0>(key);
        x.second = std::get<1>(key);
        x.kind = static_cast<InteractionKind>(std::get<2>(key));
        // The flag is kept only for Creates, the one kind whose wording uses it.
        x.joined = x.kind == InteractionKind::Creates && joined;
        x.explanation = Explain(x, pairs);
        list.push_back(std::move(x));
    }
    return list;
}

namespace {

// One row's interactions while ForEachInteraction names them, in any order and some more than once.
// The row keeps the smallest `limit` of them by (other row, kind). Once it has more, its largest kept
// key only ever falls: a key pushed out or turned away never comes back, so every kept key has been
// kept since it first came and its joined flag sums up all of its notes.
class RowCollector {
public:
    // A kept key: the other row, the interaction kind as an int, and joined ANDed over all its
    // notes.
    struct Kept {
        std::size_t other = 0;
        int kind = 0;
        bool joined = false;
    };

    void Note(std::size_t other, int kind, bool joined, std::size_t limit, std::size_t rows,
              std::size_t& bitsLeft) {
        // Once counting, every other row is marked before any early return, so FSeen covers
        // turned-away and repeated notes too.
        if (FCounting) Mark(other);
        const auto key = std::make_pair(other, kind);
        const auto below = [](const Kept& k, std::pair<std::size_t, int> than) {
            return std::make_pair(k.other, k.kind) < than;
        };
        // Most notes of a row with many come after its first ones: turned away at a glance.
        const auto at = FKept.size() >= limit && !FKept.empty() && below(FKept.back(), key)
                            ? FKept.end()
                            : std::lower_bound(FKept.begin(), FKept.end(), key, below);
        // A key already kept only merges its joined flag; when the list is full and the key lies
        // above the largest kept one, at is end without a binary search.
        if (at != FKept.end() && at->other == other && at->kind == kind) {
            at->joined = at->joined && joined;
            return;
        }
        // Below the limit every new key is inserted in order.
        if (FKept.size() < limit) {
            FKept.insert(at, Kept{other, kind, joined});
            return;
        }
        if (!FOver) {
            GoOver(rows, bitsLeft);
            // The Mark above ran before counting began, so this row is marked now.
            if (FCounting) Mark(other);
        }
        if (at == FKept.end()) {
            // A key larger than all kept ones is turned away; only the largest such row is
            // remembered, as other + 1 so that 0 means none.
            FTurnedAway = std::max(FTurnedAway, other + 1);
            return;
        }
        // Pushed out keys come largest first: a new row starts where the row of the last one ends.
        if (FKept.back().other + 1 != FLastOut) ++FOutRows;
        // With (5,1) and (5,2) kept last, pushing out (5,2) counts row 5 and sets FLastOut to 6;
        // pushing out (5,1) next adds nothing.
        FLastOut = FKept.back().other + 1;
        FKept.pop_back();
        FKept.insert(at, Kept{other, kind, joined});
    }

    const std::vector<Kept>& Keys() const { return FKept; }

    // The other rows beyond those the kept keys name, and whether that is a lower bound.
    std::pair<std::size_t, bool> More() const {
        if (!FOver) return {0, false};
        // Kept keys are sorted, so distinct rows are counted by comparing neighbours.
        std::size_t named = 0;
        for (std::size_t k = 0; k < FKept.size(); ++k)
            if (k == 0 || FKept[k].other != FKept[k - 1].other) ++named;
        if (FCounting) {
            std::size_t seen = 0;
            for (const std::uint64_t word : FSeen) seen += static_cast<std::size_t>(std::popcount(word));
            // With every noted row marked, the count is exact: all rows seen less those already
            // named.
            return {seen - named, false};
        }
        // Every key beyond the kept ones is larger; only the largest kept row can come again among them.
        const std::size_t last = FKept.empty() ? 0 : FKept.back().other + 1;
        // A pushed-out row equal to the largest kept row is already named and is not counted
        // again; when that leaves none, a turned-away row beyond the kept ones still shows there
        // is at least one.
        std::size_t out = FOutRows - (FOutRows > 0 && FLastOut == last ? 1 : 0);
        if (out == 0 && FTurnedAway > last) out = 1;
        return {out, true};
    }

private:
    void GoOver(std::size_t rows, std::size_t& bitsLeft) {
        FOver = true;
        // bitsLeft is one budget shared by all rows' collectors: a row that would overdraw it only
        // gives a lower bound.
        if (rows > bitsLeft) return;
        bitsLeft -= rows;
        FCounting = true;
        // One bit per row, rounded up to whole words: 100 rows take 2 words, and row 70 is bit 6
        // of word 1.
        FSeen.assign((rows + 63) / 64, 0);
        // Keys kept before counting began were never marked, so they are marked now.
        for (const Kept& k : FKept) Mark(k.other);
    }
    void Mark(std::size_t other) { FSeen[other / 64] |= std::uint64_t{1} << (other % 64); }

    std::vector<Kept> FKept;  // ascending by (other, kind)
    bool FOver = false;       // a key did not fit
    bool FCounting = false;   // FSeen marks every other row noted
    std::vector<std::uint64_t> FSeen;
    // Without FSeen: the rows of the keys pushed out, the last of them (+1), the largest row turned
    // away (+1).
    std::size_t FOutRows = 0;
    std::size_t FLastOut = 0;
    std::size_t FTurnedAway = 0;
};

}  // namespace

std::vector<RowInteractions> RowInteractionNotes(const std::vector<std::string>& pairLines,
                                                 TextEncoding encoding, std::size_t limit,
                                                 std::size_t countBits) {
    if (encoding == TextEncoding::Utf8) return Utf8RowInteractionNotes(pairLines, limit, countBits);
    const std::size_t rows = pairLines.size();
    std::vector<ReplacePair> pairs(rows);
    for (std::size_t i = 0; i < rows; ++i) pairs[i] = SplitPairLine(pairLines[i]);
    // One collector per row; each interaction is noted on both of its rows, and one of a row with
    // itself only once.
    std::vector<RowCollector> collectors(rows);
    std::size_t bitsLeft = countBits;
    ForEachInteraction(pairs, [&](std::size_t a, std::size_t b, InteractionKind kind, bool joined) {
        const int k = static_cast<int>(kind);
        collectors[a].Note(b, k, joined, limit, rows, bitsLeft);
        if (b != a) collectors[b].Note(a, k, joined, limit, rows, bitsLeft);
    });
    std::vector<RowInteractions> notes(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        RowInteractions& note = notes[row];
        for (const RowCollector::Kept& k : collectors[row].Keys()) {
            PairInteraction x;
            // The pair is rebuilt with the smaller row first, whichever row holds the key.
            x.first = std::min(row, k.other);
            x.second = std::max(row, k.other);
            x.kind = static_cast<InteractionKind>(k.kind);
            x.joined = x.kind == InteractionKind::Creates && k.joined;
            x.explanation = Explain(x, pairs);
            note.shown.push_back(std::move(x));
        }
        std::tie(note.moreRows, note.atLeast) = collectors[row].More();
    }
    return notes;
}

RewriteReport ReportRewrite(std::string_view text, const std::vector<std::string>& pairLines,
                            std::string* result, TextEncoding encoding) {
    RewriteReport report;
    std::string out;
    report.pairs = CountPairs(text, pairLines, &out, encoding);
    // Tags are sought in the rewritten text before it is moved out to result.
    report.leftoverTags = LeftoverTags(out, encoding);
    report.interactions = FindInteractions(pairLines, encoding);
    if (result) *result = std::move(out);
    return report;
}

namespace {

void AddLine(std::string& tip, const std::string& line) {
    if (!tip.empty()) tip.append("\n");
    tip.append(line);
}

}  // namespace

std::string InteractionsOfRow(const std::vector<PairInteraction>& interactions, std::size_t row) {
    std::string tip;
    // Each interaction touching the row adds its explanation, one per line, in list order.
    for (const PairInteraction& x : interactions)
        if (x.first == row || x.second == row) AddLine(tip, x.explanation);
    return tip;
}

std::vector<std::string> InteractionsByRow(const std::vector<PairInteraction>& interactions,
                                           std::size_t rows) {
    std::vector<std::string> tips(rows);
    for (const PairInteraction& x : interactions) {
        if (x.first < rows) AddLine(tips[x.first], x.explanation);
        // An interaction of a row with itself goes into its tip once; row indexes at or beyond
        // rows are skipped.
        if (x.second < rows && x.second != x.first) AddLine(tips[x.second], x.explanation);
    }
    return tips;
}

std::string RowInteractionTip(const RowInteractions& row) {
    std::string tip;
    for (const PairInteraction& x : row.shown) AddLine(tip, x.explanation);
    // The closing line reports the rows left out, worded as exact or as a lower bound by atLeast.
    if (row.moreRows > 0)
        AddLine(tip,
                Cp(u"ほか ") + std::to_string(row.moreRows) +
                    Cp(row.atLeast ? u" 件以上の行とも影響し合います。" : u" 件の行とも影響し合います。"));
    return tip;
}

}  // namespace kotobane
