#include "textutil/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace kotobane {

namespace {

#include "textutil/Cp932Tables.inc"

constexpr char16_t kVariationSelector1 = 0xFE00;
constexpr char16_t kEscapeHigh = 0xDB80;  // high surrogate of U+F0000..U+F00FF
constexpr char16_t kEscapeLowBase = 0xDC00;

int LeadIndex(unsigned char lead) {
    return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
}

// Makes `from` fold to `to`; the lead byte's row is made on its first fold, every other character of
// it folding to itself.
void SetFold(CaseFoldTable& table, std::uint16_t from, std::uint16_t to) {
    const unsigned lead = from >> 8;
    if (table.Row[lead] == 0) {
        table.Row[lead] = static_cast<unsigned char>(table.Pairs.size());
        auto& row = table.Pairs.emplace_back();
        for (unsigned trail = 0; trail < 256; ++trail)
            row[trail] = static_cast<std::uint16_t>(lead << 8 | trail);
    }
    table.Pairs[table.Row[lead]][from & 0xFF] = to;
}

// A folding table: the ASCII letters to upper case (or lower case), every other one-byte character
// as it is, and the double-byte characters by the given folds; leads without folds share row 0.
CaseFoldTable MakeFoldTable(bool upper, const unsigned short (&folds)[][2], std::size_t count) {
    CaseFoldTable table;
    table.Pairs.resize(1);
    for (int b = 0; b < 256; ++b) {
        const bool letter = upper ? (b >= 'a' && b <= 'z') : (b >= 'A' && b <= 'Z');
        table.Single[b] = static_cast<unsigned char>(letter ? b ^ 0x20 : b);
    }
    for (std::size_t i = 0; i < count; ++i) SetFold(table, folds[i][0], folds[i][1]);
    return table;
}

const CaseFoldTable& UpperFolds() {
    static const CaseFoldTable table = MakeFoldTable(true, kUpperFolds, std::size(kUpperFolds));
    return table;
}

const CaseFoldTable& LowerFolds() {
    static const CaseFoldTable table = MakeFoldTable(false, kLowerFolds, std::size(kLowerFolds));
    return table;
}

// The folding for matching: the upper-casing, and every other code of a character that the upper-casing
// makes (the same Unicode character) folded to that code too. Windows maps only some of the codes CP932
// holds twice; the rest it leaves as they are, so without this a character would match itself in one
// code and not in the other.
CaseFoldTable MakeMatchFolds() {
    CaseFoldTable table = MakeFoldTable(true, kUpperFolds, std::size(kUpperFolds));
    std::map<char16_t, std::uint16_t> folded;  // character an upper-casing makes -> its code
    for (const auto& fold : kUpperFolds)
        folded[kDbcsToUnicode[LeadIndex(static_cast<unsigned char>(fold[1] >> 8))][fold[1] & 0xFF]] = fold[1];
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsDBCSLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFF; ++trail) {
            const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
            const char16_t u = kDbcsToUnicode[LeadIndex(static_cast<unsigned char>(lead))][trail];
            const auto to = folded.find(u);
            const bool foldsAlready =
                table.FoldPair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)) != code;
            if (u == 0 || to == folded.end() || to->second == code || foldsAlready) continue;
            SetFold(table, code, to->second);
        }
    }
    return table;
}

// Folds the ASCII letters to upper case or lower case, and the double-byte characters by the table.
template <bool Upper>
void FoldBuffer(char* text, std::size_t length, const CaseFoldTable& table) noexcept {
    auto* p = reinterpret_cast<unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (Upper ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z')) p[i] = c ^ 0x20;
            ++i;
        } else if (IsDBCSLeadByte(c)) {
            if (i + 1 >= length) break;  // a lone lead byte at the end is left alone
            if (const unsigned char r = table.Row[c]) {
                const std::uint16_t to = table.Pairs[r][p[i + 1]];
                p[i] = static_cast<unsigned char>(to >> 8);
                p[i + 1] = static_cast<unsigned char>(to & 0xFF);
            }
            i += 2;
        } else {
            ++i;
        }
    }
}

// The reverse of the decode table, with the choice Windows makes where CP932 holds a character twice:
// the lowest code below 0xED00, otherwise the IBM extension (0xFA-0xFC).
struct Encoder {
    std::vector<std::uint16_t> preferred = std::vector<std::uint16_t>(0x10000, 0);  // 0 = none
    std::map<std::pair<char16_t, int>, std::uint16_t> alternates;                   // (char, n) -> code
    std::map<std::uint16_t, int> alternateIndex;                                    // code -> n (1-based)

    Encoder() {
        std::map<char16_t, std::vector<std::uint16_t>> codes;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsDBCSLeadByte(static_cast<unsigned char>(lead))) continue;
            for (int trail = 0x40; trail <= 0xFF; ++trail) {
                const char16_t u = kDbcsToUnicode[LeadIndex(static_cast<unsigned char>(lead))][trail];
                if (u != 0) codes[u].push_back(static_cast<std::uint16_t>(lead << 8 | trail));
            }
        }
        for (auto& [u, list] : codes) {
            std::uint16_t best = 0;
            for (std::uint16_t c : list)
                if (c < 0xED00 && (best == 0 || c < best)) best = c;
            if (best == 0)
                for (std::uint16_t c : list)
                    if (c >= 0xFA00 && (best == 0 || c < best)) best = c;
            if (best == 0) best = list.front();
            preferred[u] = best;
            int n = 0;
            for (std::uint16_t c : list) {
                if (c == best) continue;
                alternates[{u, ++n}] = c;
                alternateIndex[c] = n;
            }
        }
        for (unsigned b = 0; b < 0x80; ++b) preferred[b] = static_cast<std::uint16_t>(b);
        for (unsigned b = 0xA1; b <= 0xDF; ++b) preferred[0xFF61 + b - 0xA1] = static_cast<std::uint16_t>(b);
    }
};

const Encoder& TheEncoder() {
    static const Encoder encoder;
    return encoder;
}

void AppendEscape(std::u16string& out, unsigned char b) {
    out.push_back(kEscapeHigh);
    out.push_back(static_cast<char16_t>(kEscapeLowBase + b));
}

}  // namespace

const CaseFoldTable& CaseFolds() {
    static const CaseFoldTable table = MakeMatchFolds();
    return table;
}

void CharUpperBuff(char* text, std::size_t length) noexcept {
    FoldBuffer<true>(text, length, UpperFolds());
}
void CharLowerBuff(char* text, std::size_t length) noexcept {
    FoldBuffer<false>(text, length, LowerFolds());
}
void CaseFoldBuff(char* text, std::size_t length) noexcept {
    FoldBuffer<true>(text, length, CaseFolds());
}

std::string AnsiUpperCase(std::string_view text) {
    std::string s(text);
    CharUpperBuff(s.data(), s.size());
    return s;
}

std::string AnsiLowerCase(std::string_view text) {
    std::string s(text);
    CharLowerBuff(s.data(), s.size());
    return s;
}

std::string AnsiCaseFold(std::string_view text) {
    std::string s(text);
    CaseFoldBuff(s.data(), s.size());
    return s;
}

bool AnsiSameText(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    if (a == b) return true;
    // Short names are the common case: fold on the stack where possible.
    char bufA[256], bufB[256];
    if (a.size() <= sizeof bufA) {
        std::copy(a.begin(), a.end(), bufA);
        std::copy(b.begin(), b.end(), bufB);
        CaseFoldBuff(bufA, a.size());
        CaseFoldBuff(bufB, b.size());
        return std::string_view(bufA, a.size()) == std::string_view(bufB, b.size());
    }
    return AnsiCaseFold(a) == AnsiCaseFold(b);
}

std::u16string Cp932ToUnicode(std::string_view bytes) {
    const Encoder& enc = TheEncoder();
    std::u16string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
        } else if (c >= 0xA1 && c <= 0xDF) {
            out.push_back(static_cast<char16_t>(0xFF61 + c - 0xA1));
            ++i;
        } else if (IsDBCSLeadByte(c) && i + 1 < n && kDbcsToUnicode[LeadIndex(c)][p[i + 1]] != 0) {
            out.push_back(kDbcsToUnicode[LeadIndex(c)][p[i + 1]]);
            const auto alt = enc.alternateIndex.find(static_cast<std::uint16_t>(c << 8 | p[i + 1]));
            if (alt != enc.alternateIndex.end())
                out.push_back(static_cast<char16_t>(kVariationSelector1 + alt->second - 1));
            i += 2;
        } else {
            AppendEscape(out, c);
            ++i;
        }
    }
    return out;
}

std::string Cp932FromUnicode(std::u16string_view text) {
    const Encoder& enc = TheEncoder();
    std::string out;
    out.reserve(text.size() * 2);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = text[i];
        if (u == kEscapeHigh && i + 1 < n && text[i + 1] >= kEscapeLowBase &&
            text[i + 1] <= kEscapeLowBase + 0xFF) {
            out.push_back(static_cast<char>(text[i + 1] - kEscapeLowBase));
            ++i;
            continue;
        }
        if (i + 1 < n && text[i + 1] >= kVariationSelector1 && text[i + 1] <= kVariationSelector1 + 0x0F) {
            const auto alt = enc.alternates.find({u, text[i + 1] - kVariationSelector1 + 1});
            if (alt != enc.alternates.end()) {
                out.push_back(static_cast<char>(alt->second >> 8));
                out.push_back(static_cast<char>(alt->second & 0xFF));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back('?');  // a supplementary character CP932 cannot hold
            ++i;
            continue;
        }
        const std::uint16_t code = enc.preferred[u];
        if (code == 0 && u != 0) {
            out.push_back('?');
        } else if (code > 0xFF) {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        } else {
            out.push_back(static_cast<char>(code));
        }
    }
    return out;
}

}  // namespace kotobane
