/*
 * Builds a unified diff of two byte texts, and shows text bytes for a terminal without losing any.
 * UnifiedDiff cuts both texts into lines, Matcher pairs the lines kept with Myers' middle-snake
 * recursion, and the matches become a row of kept, removed and added edits, which is cut into
 * hunks with three lines of context. ShownLosslessly is separate: it walks the text character by
 * character, hands readable runs to Shown and writes each byte that decodes to no character as
 * "\xHH".
 */
#include "cli/Diff.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "cli/Shared.h"
#include "textutil/CodePage.h"
#include "textutil/SystemText.h"

namespace kotobane {

namespace {

// Lines with their LF.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        // Each line runs up to and including its LF; a last line without one takes the rest, and
        // an empty text gives no lines.
        const std::size_t n = lf == std::string_view::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return lines;
}

// The longest common subsequence of two line lists by Myers' O(ND) algorithm in linear space:
// match[i] receives the line of `b` that line i of `a` stays as, or -1 when it goes.
class Matcher {
public:
    // Lines are hashed once so that most unequal pairs are told apart by one number; Equal still
    // compares the bytes when the hashes agree.
    Matcher(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) : FA(a), FB(b) {
        // Lines compared by number: equal lines get the same number.
        std::hash<std::string_view> hash;
        FHa.reserve(a.size());
        FHb.reserve(b.size());
        for (const auto& l : a) FHa.push_back(hash(l));
        for (const auto& l : b) FHb.push_back(hash(l));
        match.assign(a.size(), -1);
        const std::size_t max = a.size() + b.size() + 2;
        // MiddleSnake indexes k + (n + m + 1) for k from -d-1 to d+1, with d at most (n + m + 1) /
        // 2, so both arrays hold every index of any subrange.
        FForward.assign(2 * max + 2, 0);
        FBackward.assign(2 * max + 2, 0);
        Compare(0, static_cast<long>(a.size()), 0, static_cast<long>(b.size()));
    }

    std::vector<long> match;

private:
    bool Equal(long i, long j) const { return FHa[i] == FHb[j] && FA[i] == FB[j]; }

    // Common leading and trailing lines are matched first; the rest is split at the middle snake,
    // the diagonal from (x,y) to (u,v) is recorded as matches, and each side is compared on its
    // own.
    void Compare(long a0, long a1, long b0, long b1) {
        while (a0 < a1 && b0 < b1 && Equal(a0, b0)) match[a0++] = b0++;
        while (a0 < a1 && b0 < b1 && Equal(a1 - 1, b1 - 1)) match[--a1] = --b1;
        if (a0 == a1 || b0 == b1) return;
        long x = 0, y = 0, u = 0, v = 0;
        MiddleSnake(a0, a1, b0, b1, x, y, u, v);
        // A snake covering the whole range, or one at either corner, would recurse on the same
        // range again, so its lines stay unmatched.
        if ((x == a0 && y == b0 && u == a1 && v == b1) || (u == a0 && v == b0) || (x == a1 && y == b1)) {
            return;  // no progress to be had: every line differs
        }
        Compare(a0, x, b0, y);
        for (long i = x, j = y; i < u; ++i, ++j) match[i] = j;
        Compare(u, a1, v, b1);
    }

    void MiddleSnake(long a0, long a1, long b0, long b1, long& x0, long& y0, long& x1, long& y1) {
        const long n = a1 - a0, m = b1 - b0, delta = n - m;
        const bool odd = (delta & 1) != 0;
        const long offset = n + m + 1;
        auto vf = [&](long k) -> long& { return FForward[static_cast<std::size_t>(k + offset)]; };
        auto vb = [&](long k) -> long& { return FBackward[static_cast<std::size_t>(k + offset)]; };
        vf(1) = 0;
        vb(1) = 0;
        for (long d = 0; d <= (n + m + 1) / 2; ++d) {
            for (long k = -d; k <= d; k += 2) {
                long x = (k == -d || (k != d && vf(k - 1) < vf(k + 1))) ? vf(k + 1) : vf(k - 1) + 1;
                long y = x - k;
                const long sx = x, sy = y;
                while (x < n && y < m && Equal(a0 + x, b0 + y)) ++x, ++y;
                vf(k) = x;
                // With an odd difference of lengths, the forward and backward paths can only meet
                // after a forward step; with an even one, only after a backward step.
                if (odd && k - delta >= -(d - 1) && k - delta <= d - 1 && vf(k) + vb(delta - k) >= n) {
                    x0 = a0 + sx, y0 = b0 + sy, x1 = a0 + x, y1 = b0 + y;
                    return;
                }
            }
            for (long k = -d; k <= d; k += 2) {
                long x = (k == -d || (k != d && vb(k - 1) < vb(k + 1))) ? vb(k + 1) : vb(k - 1) + 1;
                long y = x - k;
                const long sx = x, sy = y;
                while (x < n && y < m && Equal(a1 - 1 - x, b1 - 1 - y)) ++x, ++y;
                vb(k) = x;
                if (!odd && delta - k >= -d && delta - k <= d && vb(k) + vf(delta - k) >= n) {
                    x0 = a0 + n - x, y0 = b0 + m - y, x1 = a0 + n - sx, y1 = b0 + m - sy;
                    return;
                }
            }
        }
        // When the paths never meet, an empty snake at (a0,b0) makes Compare stop there.
        x0 = x1 = a0, y0 = y1 = b0;
    }

    const std::vector<std::string_view>& FA;
    const std::vector<std::string_view>& FB;
    std::vector<std::size_t> FHa, FHb;
    std::vector<long> FForward, FBackward;
};

struct Edit {
    char kind;         // ' ', '-' or '+'
    std::size_t line;  // in the old text for ' ' and '-', in the new one for '+'
};

void AppendLine(std::string& out, char kind, std::string_view line, const LineShow& show) {
    out.push_back(kind);
    const bool broken = !line.empty() && line.back() == '\n';
    if (broken) line.remove_suffix(1);
    if (show)
        out += show(line);
    else
        out.append(line);
    out += broken ? "\n" : "\n\\ No newline at end of file\n";
}

// Start 4 and count 2 give "5,2"; start 4 and count 0 give "4,0".
std::string Range(std::size_t start, std::size_t count) {
    // A range of no lines names the line before it.
    return std::to_string(count ? start + 1 : start) + "," + std::to_string(count);
}

}  // namespace

std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view name,
                        const LineShow& show) {
    // Equal texts give no "---" and "+++" lines either.
    if (before == after) return {};
    const std::vector<std::string_view> a = Lines(before), b = Lines(after);
    const Matcher matcher(a, b);
    std::vector<Edit> edits;
    std::size_t j = 0;
    // match only grows with i, so j moves forward only: the lines of b skipped before a match are
    // added, then the matched line is kept.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (matcher.match[i] < 0) {
            edits.push_back({'-', i});
            continue;
        }
        for (; j < static_cast<std::size_t>(matcher.match[i]); ++j) edits.push_back({'+', j});
        edits.push_back({' ', i});
        ++j;
    }
    for (; j < b.size(); ++j) edits.push_back({'+', j});
    std::string out;
    out.append("--- ").append(name).append("\n+++ ").append(name).append("\n");
    constexpr std::size_t kContext = 3;
    std::size_t e = 0;
    // Line numbers before each edit, in the old and the new text.
    std::vector<std::size_t> oldAt(edits.size() + 1), newAt(edits.size() + 1);
    // oldAt[k] and newAt[k] count the old and new lines before edit k, so a hunk's line counts are
    // differences of two entries.
    for (std::size_t k = 0, o = 0, n = 0; k <= edits.size(); ++k) {
        oldAt[k] = o;
        newAt[k] = n;
        if (k < edits.size()) {
            if (edits[k].kind != '+') ++o;
            if (edits[k].kind != '-') ++n;
        }
    }
    while (e < edits.size()) {
        while (e < edits.size() && edits[e].kind == ' ') ++e;
        if (e == edits.size()) break;
        std::size_t start = e >= kContext ? e - kContext : 0;
        while (start < e && edits[start].kind != ' ') ++start;
        // The hunk runs until more than twice the context of unchanged lines follows a change.
        std::size_t end = e;
        // Two changes with six unchanged lines between them share a hunk; a seventh unchanged line
        // ends it, and stop adds three lines of context after the last change.
        for (std::size_t k = e, same = 0; k < edits.size(); ++k) {
            if (edits[k].kind == ' ') {
                if (++same > 2 * kContext) break;
            } else {
                same = 0;
                end = k + 1;
            }
        }
        const std::size_t stop = std::min(edits.size(), end + kContext);
        out += "@@ -" + Range(oldAt[start], oldAt[stop] - oldAt[start]) + " +" +
               Range(newAt[start], newAt[stop] - newAt[start]) + " @@\n";
        for (std::size_t k = start; k < stop; ++k) {
            const Edit& ed = edits[k];
            AppendLine(out, ed.kind, ed.kind == '+' ? b[ed.line] : a[ed.line], show);
        }
        e = stop;
    }
    return out;
}

// Readable bytes gather in a run from runStart and go through Shown in one call, at the next
// escape or at the end.
std::string ShownLosslessly(std::string_view cp932, TextEncoding encoding) {
    std::string out;
    std::size_t runStart = 0;
    const auto flush = [&](std::size_t to) {
        if (to > runStart) out += Shown(cp932.substr(runStart, to - runStart), encoding);
    };
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < cp932.size();) {
        const auto b = static_cast<unsigned char>(cp932[i]);
        const std::size_t n = CharLengthAt(cp932, i, encoding);
        const std::u16string u = ToUnicode(cp932.substr(i, n), encoding);
        // A byte that is no character decodes to U+F0000 + its value.
        const char32_t first = u.size() > 1 && u[0] >= 0xD800 && u[0] <= 0xDBFF
                                   ? 0x10000 + ((u[0] - 0xD800) << 10) + (u[1] - 0xDC00)
                                   : (u.empty() ? 0 : u[0]);
        // A byte of 0x80 to 0xFF that is no character decodes to U+F0080 to U+F00FF.
        const bool decodes = !u.empty() && !(first >= 0xF0080 && first <= 0xF00FF);
        if (!decodes) {
            // The first byte alone is no character: shown by its value; the next starts afresh.
            flush(i);
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
            // Only one byte is passed, so the byte after it is tried as the start of a character.
            runStart = ++i;
            continue;
        }
        // Only the backslash is doubled; the "x" begins the next run, so the text "\x41" is shown
        // as "\\x41" and cannot be taken for an escaped byte.
        if (b == '\\' && i + 1 < cp932.size() && cp932[i + 1] == 'x') {
            flush(i);
            out += "\\\\";
            runStart = ++i;
            continue;
        }
        i += n;
    }
    flush(cp932.size());
    return out;
}

}  // namespace kotobane
