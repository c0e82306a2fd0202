#include "rewrite/RewriteReport.h"

#include <algorithm>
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
    const char* p = text.data();
    auto breaks = static_cast<std::size_t>(std::count(p + from, p + to, '\n'));
    for (std::size_t i = from; i < to; ++i) {
        const void* cr = std::memchr(p + i, '\r', to - i);
        if (cr == nullptr) break;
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
        const std::size_t open = FindAtBoundary(text, pos, "{$");
        if (open == std::string_view::npos) break;
        pos = open;  // a character start: the tag's own search stops right there
        if (!NextTag(text, pos, name)) break;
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
    if (encoding == TextEncoding::Utf8) return Utf8FindInteractions(pairLines);
    std::vector<ReplacePair> pairs(pairLines.size());
    for (std::size_t i = 0; i < pairLines.size(); ++i) pairs[i] = SplitPairLine(pairLines[i]);
    // (first, second, kind) -> joined; a Creates the replacement holds alone outweighs a joined one.
    std::map<std::tuple<std::size_t, std::size_t, int>, bool> found;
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

namespace {

void AddLine(std::string& tip, const std::string& line) {
    if (!tip.empty()) tip.append("\n");
    tip.append(line);
}

}  // namespace

std::string InteractionsOfRow(const std::vector<PairInteraction>& interactions, std::size_t row) {
    std::string tip;
    for (const PairInteraction& x : interactions)
        if (x.first == row || x.second == row) AddLine(tip, x.explanation);
    return tip;
}

std::vector<std::string> InteractionsByRow(const std::vector<PairInteraction>& interactions,
                                           std::size_t rows) {
    std::vector<std::string> tips(rows);
    for (const PairInteraction& x : interactions) {
        if (x.first < rows) AddLine(tips[x.first], x.explanation);
        if (x.second < rows && x.second != x.first) AddLine(tips[x.second], x.explanation);
    }
    return tips;
}

}  // namespace kotobane
