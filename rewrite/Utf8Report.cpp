#include "rewrite/Utf8Report.h"

#include <map>

#include "rewrite/Rewrite.h"
#include "rewrite/StreamRewrite.h"
#include "rewrite/TagList.h"
#include "textutil/CodePage.h"
#include "textutil/TextEncoding.h"
#include "textutil/Utf8Text.h"

namespace kotobane {

std::vector<std::size_t> Utf8MatchesOf(std::string_view folded, std::string_view target) {
    std::vector<std::size_t> at;
    for (std::size_t pos = Utf8FindAtBoundary(folded, 0, target); pos != std::string_view::npos;
         pos = Utf8FindAtBoundary(folded, pos + target.size(), target))
        at.push_back(pos);
    return at;
}

// The refused matches are those a byte-level tool would have made that begin or end inside a
// character. A target of well-formed characters has none: its first byte never continues a character,
// and a folded match of whole characters ends where one ends. Only a target holding invalid bytes (a
// lone lead or continuation byte) can have any.
std::vector<PairOutcome> Utf8CountPairs(std::string_view text, const std::vector<std::string>& pairLines,
                                        std::string* result) {
    std::vector<PairOutcome> outcomes(pairLines.size());
    std::string current(text);
    for (std::size_t i = 0; i < pairLines.size(); ++i) {
        const ReplacePair pair = SplitPairLine(pairLines[i], TextEncoding::Utf8);
        if (pair.target.empty()) continue;
        const std::string target = Utf8CaseFold(pair.target);
        const std::string folded = Utf8CaseFold(current);
        std::size_t refusedEnd = 0;
        for (std::size_t at = folded.find(target); at != std::string::npos;
             at = folded.find(target, at + 1)) {
            if (Utf8IsBoundary(folded, at) && Utf8IsBoundary(folded, at + target.size())) {
                at += target.size() - 1;  // a replaced place: nothing inside it counts
            } else if (at >= refusedEnd) {
                ++outcomes[i].refused;
                refusedEnd = at + target.size();
            }
        }
        std::vector<std::size_t> counts;
        std::string next;
        RewriteStream::RewriteAll(current, {pair}, next, &counts, RewriteStream::kDefaultChunk,
                                  TextEncoding::Utf8);
        outcomes[i].count = counts[0];
        current.swap(next);
    }
    if (result) *result = std::move(current);
    return outcomes;
}

std::vector<LeftoverTag> Utf8LeftoverTags(std::string_view text) {
    std::vector<LeftoverTag> tags;
    std::size_t pos = 0;
    std::size_t line = 1;
    std::size_t counted = 0;  // line ends are counted up to here
    std::string name;
    for (;;) {
        const std::size_t open = text.find("{$", pos);
        if (open == std::string_view::npos || !NextTag(text, pos, name, TextEncoding::Utf8)) break;
        if (name.empty()) continue;
        for (; counted < open; ++counted) {  // CR LF, a lone CR and a lone LF each end a line
            const char c = text[counted];
            if (c == '\n' || (c == '\r' && text[counted + 1] != '\n')) ++line;
        }
        const std::size_t close = text.find('}', open + 2);
        LeftoverTag tag;
        tag.tag = close == std::string_view::npos ? "{$" + name + "}"
                                                  : std::string(text.substr(open, close + 1 - open));
        tag.line = line;
        tag.offset = open;
        tags.push_back(std::move(tag));
    }
    return tags;
}

namespace {

// Pair lines in UTF-8 written as CP932 lines with the same interactions: a character CP932 holds as its
// CP932 code (the two foldings fold the same letters of those together), any other character and each
// invalid byte as a code CP932 leaves undefined, which folds to nothing else and never stands in the
// explanations' own words. The explanations then quote the rows as CP932 shows them, with "?" for
// what CP932 cannot show.
class Cp932Stand {
public:
    std::string Line(std::string_view line) {
        const ReplacePair pair = SplitPairLine(line, TextEncoding::Utf8);
        if (pair.target.empty()) return {};
        return Text(pair.target) + "=" + Text(pair.replacement);
    }

    // An explanation with every stand-in code shown as "?".
    static std::string Shown(std::string_view explanation) {
        std::string shown;
        for (std::size_t i = 0; i < explanation.size();) {
            const std::size_t n = CharLengthAt(explanation, i);
            shown.append(n == 2 && Undefined(explanation[i]) ? std::string_view("?")
                                                             : explanation.substr(i, n));
            i += n;
        }
        return shown;
    }

private:
    static bool Undefined(char lead) {
        const auto b = static_cast<unsigned char>(lead);
        return b == 0x85 || b == 0x86 || b == 0xEB || b == 0xEC || b == 0xEF;
    }

    std::string Text(std::string_view s) {
        std::string out;
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t n = Utf8CharLengthAt(s, i);
            const std::string_view c = s.substr(i, n);
            i += n;
            if (static_cast<unsigned char>(c[0]) < 0x80) {
                out.append(c);
                continue;
            }
            if (n > 1) {
                const std::u16string u = Utf8ToUnicode(c);
                const std::string code = Cp932FromUnicode(u);
                std::u16string back = Cp932ToUnicode(code);
                if (!back.empty() && back.back() == u'\uFE00') back.pop_back();
                if (back == u) {
                    out.append(code);
                    continue;
                }
            }
            out.append(StandIn(c));
        }
        return out;
    }

    // The stand-in of a character: one undefined code, two once they are all taken.
    std::string StandIn(std::string_view c) {
        const auto known = FStandIns.find(std::string(c));
        if (known != FStandIns.end()) return known->second;
        static const std::vector<std::string> codes = [] {
            std::vector<std::string> list;
            for (const int lead : {0x85, 0x86, 0xEB, 0xEC, 0xEF})
                for (int trail = 0x40; trail <= 0xFC; ++trail) {
                    if (trail == 0x7F) continue;
                    const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
                    if (AnsiCaseFold(code) == code) list.push_back(code);
                }
            return list;
        }();
        const std::size_t k = FStandIns.size();
        std::string code =
            k < codes.size() ? codes[k] : codes[k / codes.size() % codes.size()] + codes[k % codes.size()];
        FStandIns.emplace(std::string(c), code);
        return code;
    }

    std::map<std::string, std::string> FStandIns;
};

}  // namespace

namespace {

std::vector<std::string> StandInLines(const std::vector<std::string>& pairLines) {
    Cp932Stand stand;
    std::vector<std::string> lines;
    lines.reserve(pairLines.size());
    for (const std::string& line : pairLines) lines.push_back(stand.Line(line));
    return lines;
}

}  // namespace

std::vector<PairInteraction> Utf8FindInteractions(const std::vector<std::string>& pairLines) {
    std::vector<PairInteraction> found = FindInteractions(StandInLines(pairLines), TextEncoding::Cp932);
    for (PairInteraction& x : found) x.explanation = Cp932Stand::Shown(x.explanation);
    return found;
}

std::vector<RowInteractions> Utf8RowInteractionNotes(const std::vector<std::string>& pairLines,
                                                     std::size_t limit, std::size_t countBits) {
    std::vector<RowInteractions> rows =
        RowInteractionNotes(StandInLines(pairLines), TextEncoding::Cp932, limit, countBits);
    for (RowInteractions& row : rows)
        for (PairInteraction& x : row.shown) x.explanation = Cp932Stand::Shown(x.explanation);
    return rows;
}

}  // namespace kotobane
