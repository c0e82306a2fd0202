#include "rewrite/RewriteReport.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "rewrite/EncodingSupport.h"
#include "rewrite/Rewrite.h"
#include "rewrite/RewriteTrace.h"
#include "rewrite/TagList.h"
#include "textutil/CodePage.h"
#include "textutil/MbString.h"

namespace kotobane {

namespace {

// The number of line ends (CR LF, lone CR, lone LF) in text[from, to).
std::size_t LineBreaks(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t breaks = 0;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++breaks;
    return breaks;
}

// The offsets of the character starts of a text and its end.
std::vector<std::size_t> Boundaries(std::string_view s) {
    std::vector<std::size_t> at;
    std::size_t i = 0;
    while (i < s.size()) {
        at.push_back(i);
        i += IsDBCSLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
    }
    at.push_back(s.size());
    return at;
}

std::string Cp(std::u16string_view text) {
    return Cp932FromUnicode(text);
}

// A target or replacement as an explanation quotes it: up to 30 bytes, never half a character.
std::string Quoted(std::string_view s) {
    constexpr std::size_t kMax = 30;
    std::string shown;
    if (s.size() <= kMax) {
        shown.assign(s);
    } else {
        std::size_t end = 0;
        while (end < s.size()) {
            const std::size_t step = IsDBCSLeadByte(s[end]) && end + 1 < s.size() ? 2 : 1;
            if (end + step > kMax) break;
            end += step;
        }
        shown.assign(s.substr(0, end)).append(Cp(u"…"));
    }
    return Cp(u"「") + shown + Cp(u"」");
}

std::string Row(std::size_t row) {
    return std::to_string(row + 1) + Cp(u" 行目");
}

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
    return {};
}

}  // namespace

std::vector<PairOutcome> CountPairs(std::string_view text, const std::vector<std::string>& pairLines,
                                    std::string* result, TextEncoding encoding) {
    RequireCp932(encoding);
    RewriteTrace trace;
    TraceRewrite(text, pairLines, false, {}, trace);
    if (result) *result = std::move(trace.result);
    return std::move(trace.pairs);
}

std::vector<LeftoverTag> LeftoverTags(std::string_view text, TextEncoding encoding) {
    RequireCp932(encoding);
    std::vector<LeftoverTag> tags;
    std::size_t pos = 0;
    std::size_t line = 1;
    std::size_t counted = 0;  // line breaks are counted up to here
    std::string name;
    for (;;) {
        const std::size_t open = FindAtBoundary(text, pos, "{$");
        if (open == std::string_view::npos || !NextTag(text, pos, name)) break;
        if (name.empty()) continue;
        line += LineBreaks(text, counted, open);
        counted = open;
        const std::size_t close = FindDelimiter(text, open + 2, "}");
        LeftoverTag tag;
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
    RequireCp932(encoding);
    const std::size_t rows = pairLines.size();
    std::vector<ReplacePair> pairs(rows);
    std::vector<std::string> target(rows), replacement(rows);
    std::unordered_map<std::string, std::vector<std::size_t>> whole, prefix, suffix, replacements;
    std::set<std::size_t> lengths;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        pairs[i] = SplitPairLine(pairLines[i]);
        if (pairs[i].target.empty()) continue;
        target[i] = AnsiCaseFold(pairs[i].target);
        replacement[i] = AnsiCaseFold(pairs[i].replacement);
        whole[target[i]].push_back(i);
        if (!replacement[i].empty()) replacements[replacement[i]].push_back(i);
        lengths.insert(target[i].size());
        longest = std::max(longest, target[i].size());
        const std::vector<std::size_t> at = Boundaries(target[i]);
        for (std::size_t k = 1; k + 1 < at.size(); ++k) {
            prefix[target[i].substr(0, at[k])].push_back(i);
            suffix[target[i].substr(at[k])].push_back(i);
        }
    }
    // (first, second, kind) -> joined; a Creates the replacement holds alone outweighs a joined one.
    std::map<std::tuple<std::size_t, std::size_t, int>, bool> found;
    const auto note = [&](std::size_t a, std::size_t b, InteractionKind kind, bool joined) {
        const auto key = std::make_tuple(std::min(a, b), std::max(a, b), static_cast<int>(kind));
        const auto it = found.find(key);
        if (it == found.end())
            found.emplace(key, joined);
        else
            it->second = it->second && joined;
    };
    std::string piece;
    for (std::size_t i = 0; i < rows; ++i) {
        if (target[i].empty()) continue;
        // Targets inside this one (and the same target).
        const std::vector<std::size_t> at = Boundaries(target[i]);
        for (std::size_t s = 0; s + 1 < at.size(); ++s)
            for (std::size_t e = s + 1; e < at.size(); ++e) {
                if (!lengths.count(at[e] - at[s])) continue;
                piece.assign(target[i], at[s], at[e] - at[s]);
                const auto hit = whole.find(piece);
                if (hit == whole.end()) continue;
                for (const std::size_t j : hit->second)
                    if (j != i) note(i, j, InteractionKind::Contains, false);
            }
        // Targets that begin with an end of this one.
        for (std::size_t s = 1; s + 1 < at.size(); ++s) {
            const auto hit = prefix.find(target[i].substr(at[s]));
            if (hit != prefix.end())
                for (const std::size_t j : hit->second)
                    if (j != i) note(i, j, InteractionKind::Overlaps, false);
        }
        // Later targets this replacement makes: alone, or joined with what stands before or after it.
        const std::string& r = replacement[i];
        if (r.empty()) continue;
        const std::vector<std::size_t> rt = Boundaries(r);
        for (std::size_t s = 0; s + 1 < rt.size(); ++s)
            for (std::size_t e = s + 1; e < rt.size() && rt[e] - rt[s] <= longest; ++e) {
                if (!lengths.count(rt[e] - rt[s])) continue;
                piece.assign(r, rt[s], rt[e] - rt[s]);
                const auto hit = whole.find(piece);
                if (hit == whole.end()) continue;
                for (const std::size_t j : hit->second) {
                    if (j <= i) continue;
                    const bool undo =
                        piece.size() == r.size() && AnsiSameText(pairs[j].replacement, pairs[i].target);
                    note(i, j, undo ? InteractionKind::Undoes : InteractionKind::Creates, false);
                }
            }
        for (std::size_t s = 0; s + 1 < rt.size(); ++s) {
            if (r.size() - rt[s] >= longest) continue;
            const auto hit = prefix.find(r.substr(rt[s]));  // the replacement's end begins a target
            if (hit != prefix.end())
                for (const std::size_t j : hit->second)
                    if (j > i) note(i, j, InteractionKind::Creates, true);
        }
        for (std::size_t e = 1; e < rt.size() && rt[e] < longest; ++e) {
            const auto hit = suffix.find(r.substr(0, rt[e]));  // the replacement's start ends a target
            if (hit != suffix.end())
                for (const std::size_t j : hit->second)
                    if (j > i) note(i, j, InteractionKind::Creates, true);
        }
    }
    // Replacements that stand inside a later target with text on both sides.
    for (std::size_t j = 0; j < rows; ++j) {
        if (target[j].empty()) continue;
        const std::vector<std::size_t> at = Boundaries(target[j]);
        for (std::size_t s = 1; s + 2 < at.size(); ++s)
            for (std::size_t e = s + 1; e + 1 < at.size(); ++e) {
                piece.assign(target[j], at[s], at[e] - at[s]);
                const auto hit = replacements.find(piece);
                if (hit == replacements.end()) continue;
                for (const std::size_t i : hit->second)
                    if (i < j) note(i, j, InteractionKind::Creates, true);
            }
    }
    std::vector<PairInteraction> list;
    list.reserve(found.size());
    for (const auto& [key, joined] : found) {
        PairInteraction x;
        x.first = std::get<0>(key);
        x.second = std::get<1>(key);
        x.kind = static_cast<InteractionKind>(std::get<2>(key));
        x.joined = x.kind == InteractionKind::Creates && joined;
        x.explanation = Explain(x, pairs);
        list.push_back(std::move(x));
    }
    return list;
}

RewriteReport ReportRewrite(std::string_view text, const std::vector<std::string>& pairLines,
                            std::string* result, TextEncoding encoding) {
    RewriteReport report;
    std::string out;
    report.pairs = CountPairs(text, pairLines, &out, encoding);
    report.leftoverTags = LeftoverTags(out, encoding);
    report.interactions = FindInteractions(pairLines, encoding);
    if (result) *result = std::move(out);
    return report;
}

std::string InteractionsOfRow(const std::vector<PairInteraction>& interactions, std::size_t row) {
    std::string tip;
    for (const PairInteraction& x : interactions) {
        if (x.first != row && x.second != row) continue;
        if (!tip.empty()) tip.append("\n");
        tip.append(x.explanation);
    }
    return tip;
}

}  // namespace kotobane
