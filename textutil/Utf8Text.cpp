/*
 * Folds UTF-8 text one character at a time through Utf8FoldChar, which maps one-byte ASCII by
 * subtraction, two-byte Greek and Cyrillic by decoding the code point, and three-byte full-width
 * Latin and small Roman numerals by rewriting bytes in place. Utf8UnfoldChar maps the same sets
 * back. The buffer, copy and comparison functions measure each character with Utf8CharLengthAt, so
 * a byte that is not part of a well-formed sequence is a one-byte character that never changes.
 * Utf8FindAtBoundary keeps only the byte matches whose two ends pass Utf8IsBoundary.
 */
#include "textutil/Utf8Text.h"

#include <cstring>

#include "textutil/TextEncoding.h"

namespace kotobane {

namespace {

using uchar = unsigned char;

// A two-byte character as its code point, and back.
constexpr unsigned Code2(const uchar* p) noexcept {
    // Greek α is CE B1: (0x0E << 6) | 0x31 = 0x3B1.
    return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
}
// Writes only the two-byte form, so it relies on every folded or unfolded code staying between
// 0x80 and 0x7FF, as all of Fold2's and Unfold2's results do.
void Put2(unsigned c, uchar* out) noexcept {
    out[0] = static_cast<uchar>(0xC0 | c >> 6);
    out[1] = static_cast<uchar>(0x80 | (c & 0x3F));
}

// The folding of a two-byte character's code point (Greek and Cyrillic); the code itself when it does
// not fold.
constexpr unsigned Fold2(unsigned c) noexcept {
    // The same distance of 0x20 serves Greek and Cyrillic, e.g. 0x3B1 α becomes 0x391 Α; ё is 0x50
    // from Ё and needs its own case.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c == 0x451) return 0x401;
    return c;
}
// The exact inverse of Fold2 on the codes Fold2 changes; 0x3A2 is left out to match the skipped
// 0x3C2.
constexpr unsigned Unfold2(unsigned c) noexcept {
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c == 0x401) return 0x451;
    return c;
}

}  // namespace

// Every branch fills all `length` bytes of `out`, even when nothing changes, so a caller may
// compare `out` directly.
bool Utf8FoldChar(const unsigned char* p, std::size_t length, unsigned char* out) noexcept {
    switch (length) {
        case 1:
            out[0] = p[0] >= 'a' && p[0] <= 'z' ? static_cast<uchar>(p[0] - 0x20) : p[0];
            return out[0] != p[0];
        case 2: {
            const unsigned c = Code2(p);
            const unsigned f = Fold2(c);
            if (f == c) {
                out[0] = p[0];
                out[1] = p[1];
                return false;
            }
            Put2(f, out);
            return true;
        }
        case 3:
            // Copying first leaves the lead byte, and all three bytes when no range matches,
            // already in place.
            std::memcpy(out, p, 3);
            // U+FF41-U+FF5A (EF BD 81-9A) -> U+FF21-U+FF3A (EF BC A1-BA)
            if (p[0] == 0xEF && p[1] == 0xBD && p[2] >= 0x81 && p[2] <= 0x9A) {
                // ａ EF BD 81 becomes Ａ EF BC A1 (0x81 + 0x20).
                out[1] = 0xBC;
                out[2] = static_cast<uchar>(p[2] + 0x20);
                return true;
            }
            // U+2170-U+2179 (E2 85 B0-B9) -> U+2160-U+2169 (E2 85 A0-A9)
            if (p[0] == 0xE2 && p[1] == 0x85 && p[2] >= 0xB0 && p[2] <= 0xB9) {
                out[2] = static_cast<uchar>(p[2] - 0x10);
                return true;
            }
            return false;
        default:
            std::memcpy(out, p, length);
            return false;
    }
}

// Unlike Utf8FoldChar, this writes `out` only when it returns true.
bool Utf8UnfoldChar(const unsigned char* p, std::size_t length, unsigned char* out) noexcept {
    switch (length) {
        case 1:
            if (p[0] < 'A' || p[0] > 'Z') return false;
            out[0] = static_cast<uchar>(p[0] + 0x20);
            return true;
        case 2: {
            const unsigned c = Code2(p);
            const unsigned u = Unfold2(c);
            if (u == c) return false;
            Put2(u, out);
            return true;
        }
        case 3:
            if (p[0] == 0xEF && p[1] == 0xBC && p[2] >= 0xA1 && p[2] <= 0xBA) {
                out[0] = 0xEF;
                out[1] = 0xBD;
                out[2] = static_cast<uchar>(p[2] - 0x20);
                return true;
            }
            if (p[0] == 0xE2 && p[1] == 0x85 && p[2] >= 0xA0 && p[2] <= 0xA9) {
                out[0] = 0xE2;
                out[1] = 0x85;
                out[2] = static_cast<uchar>(p[2] + 0x10);
                return true;
            }
            return false;
        default:
            return false;
    }
}

// `view` aliases the buffer being rewritten. Each write stays inside the character just measured
// and keeps its length, so later positions are measured on bytes not yet touched. ASCII skips the
// length lookup.
void Utf8CaseFoldBuff(char* text, std::size_t length) noexcept {
    const std::string_view view(text, length);
    auto* p = reinterpret_cast<uchar*>(text);
    for (std::size_t i = 0; i < length;) {
        if (p[i] < 0x80) {
            if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<uchar>(p[i] - 0x20);
            ++i;
            continue;
        }
        const std::size_t n = Utf8CharLengthAt(view, i);
        uchar folded[4];
        if (Utf8FoldChar(p + i, n, folded)) std::memcpy(p + i, folded, n);
        i += n;
    }
}

std::string Utf8CaseFold(std::string_view text) {
    std::string folded(text);
    Utf8CaseFoldBuff(folded.data(), folded.size());
    return folded;
}

// Folding keeps byte length, so texts of different sizes never fold equal. Both texts are cut at
// the same offsets, and a length mismatch at any step means different characters.
bool Utf8SameText(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    const auto* p = reinterpret_cast<const uchar*>(a.data());
    const auto* q = reinterpret_cast<const uchar*>(b.data());
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t n = Utf8CharLengthAt(a, i);
        if (Utf8CharLengthAt(b, i) != n) return false;
        uchar x[4], y[4];
        Utf8FoldChar(p + i, n, x);
        Utf8FoldChar(q + i, n, y);
        if (std::memcmp(x, y, n) != 0) return false;
        i += n;
    }
    return true;
}

// Walks back over continuation bytes to a lead byte C2–F4 and asks whether that character reaches
// past `pos`. For C3 A9 with pos 1, the lead is one byte back and the length is 2, so the answer
// is false.
bool Utf8IsBoundary(std::string_view text, std::size_t pos) noexcept {
    if (pos == 0 || pos >= text.size()) return true;
    const auto b = static_cast<uchar>(text[pos]);
    if (b < 0x80 || b > 0xBF) return true;  // only a continuation byte can be inside a character
    for (std::size_t back = 1; back <= 3 && back <= pos; ++back) {
        const auto lead = static_cast<uchar>(text[pos - back]);
        if (lead >= 0xC2 && lead <= 0xF4) return Utf8CharLengthAt(text, pos - back) <= back;
        if (lead < 0x80 || lead > 0xBF) return true;
    }
    // No lead byte lies within three bytes, the most a four-byte character can span.
    return true;
}

// Each raw hit is retried from at + 1, so a match that starts inside a character does not hide an
// overlapping one just after it.
std::size_t Utf8FindAtBoundary(std::string_view text, std::size_t from, std::string_view needle) noexcept {
    if (needle.empty()) return std::string_view::npos;
    for (std::size_t at = text.find(needle, from); at != std::string_view::npos;
         at = text.find(needle, at + 1))
        if (Utf8IsBoundary(text, at) && Utf8IsBoundary(text, at + needle.size())) return at;
    return std::string_view::npos;
}

}  // namespace kotobane
