#pragma once

// The lines of a byte text, by an explicit policy: which breaks end a line (CR LF as one break, a lone
// LF, a lone CR) and whether a NUL ends the text. Every reader of lines in the program goes through
// this, so that each says in one place how it splits:
//
//     for (const TextLine& line : TextLines(text, kAnyBreak)) Use(line.Text);
//
// The text is cut at each break; the break is not part of the line. A final break adds no empty line,
// and an empty text has no lines. Bytes of a break the policy does not take stay in the lines. Line
// breaks are ASCII bytes, never the trail byte of a CP932 character, so no character is ever cut.

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

namespace kotobane {

// The break that ended a line; None for a last line that ends with the text.
enum class LineBreak : unsigned char { None, CrLf, Lf, Cr };

// The bytes a break takes.
constexpr std::size_t BreakLength(LineBreak b) noexcept {
    return b == LineBreak::None ? 0 : b == LineBreak::CrLf ? 2 : 1;
}

struct LinePolicy {
    bool CrLf = true;          // CR LF ends a line, as one break
    bool Lf = true;            // a LF that is not the end of a CR LF taken as one break ends a line
    bool Cr = true;            // a CR that does not begin a CR LF taken as one break ends a line
    bool NulEndsText = false;  // the text ends at its first NUL byte

    friend constexpr bool operator==(const LinePolicy&, const LinePolicy&) = default;
};

// CR LF, a lone CR and a lone LF each end a line (LF CR ends two); a NUL is an ordinary byte.
inline constexpr LinePolicy kAnyBreak{true, true, true, false};
// The same breaks, and a NUL ends the text.
inline constexpr LinePolicy kAnyBreakUpToNul{true, true, true, true};
// A LF ends a line, a CR right before it belonging to the break; a lone CR is an ordinary byte.
inline constexpr LinePolicy kLfBreak{true, true, false, false};

struct TextLine {
    std::string_view Text;
    LineBreak Break = LineBreak::None;

    friend constexpr bool operator==(const TextLine&, const TextLine&) = default;
};

class TextLines {
public:
    TextLines(std::string_view text, LinePolicy policy) noexcept : FPolicy(policy), FText(text) {
        if (policy.NulEndsText && !text.empty()) {
            if (const void* nul = std::memchr(text.data(), 0, text.size()))
                FText = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
        }
    }

    // The text the lines are cut from: the whole text, or the part before its first NUL.
    std::string_view Text() const noexcept { return FText; }

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TextLine;
        using difference_type = std::ptrdiff_t;
        using pointer = const TextLine*;
        using reference = const TextLine&;

        iterator() = default;
        const TextLine& operator*() const noexcept { return FLine; }
        const TextLine* operator->() const noexcept { return &FLine; }
        iterator& operator++() noexcept {
            Advance();
            return *this;
        }
        void operator++(int) noexcept { Advance(); }
        friend bool operator==(const iterator& it, std::default_sentinel_t) noexcept { return it.FDone; }

    private:
        friend class TextLines;
        explicit iterator(const TextLines* lines) noexcept : FLines(lines) { Advance(); }

        void Advance() noexcept {
            const std::string_view text = FLines->FText;
            if (FNext >= text.size()) {
                FDone = true;
                return;
            }
            const std::size_t start = FNext;
            std::size_t length = 0;
            const std::size_t at = FLines->FindBreak(start, FLine.Break, length);
            FLine.Text = text.substr(start, at - start);
            FNext = at + length;
        }

        const TextLines* FLines = nullptr;
        TextLine FLine;
        std::size_t FNext = 0;
        bool FDone = false;
    };

    iterator begin() const noexcept { return iterator(this); }
    std::default_sentinel_t end() const noexcept { return {}; }

private:
    // The position of the first break at or after `from` (the text's size when there is none), with its
    // kind and its length in bytes.
    std::size_t FindBreak(std::size_t from, LineBreak& kind, std::size_t& length) const noexcept {
        const char* p = FText.data();
        const std::size_t n = FText.size();
        if (!FPolicy.Cr) {
            // Only a LF can end a line here (alone, or after the CR of a CR LF): look for the LFs.
            for (std::size_t i = from; i < n; ++i) {
                const void* hit = std::memchr(p + i, '\n', n - i);
                if (!hit) break;
                i = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
                if (FPolicy.CrLf && i > from && p[i - 1] == '\r')
                    return Found(i - 1, LineBreak::CrLf, 2, kind, length);
                if (FPolicy.Lf) return Found(i, LineBreak::Lf, 1, kind, length);
            }
            return Found(n, LineBreak::None, 0, kind, length);
        }
        for (std::size_t i = from; i < n; ++i) {
            const char c = p[i];
            if (c == '\r') {
                if (FPolicy.CrLf && i + 1 < n && p[i + 1] == '\n')
                    return Found(i, LineBreak::CrLf, 2, kind, length);
                return Found(i, LineBreak::Cr, 1, kind, length);
            }
            if (c == '\n' && FPolicy.Lf) return Found(i, LineBreak::Lf, 1, kind, length);
        }
        return Found(n, LineBreak::None, 0, kind, length);
    }

    static std::size_t Found(std::size_t at, LineBreak what, std::size_t size, LineBreak& kind,
                             std::size_t& length) noexcept {
        kind = what;
        length = size;
        return at;
    }

    LinePolicy FPolicy;
    std::string_view FText;
};

}  // namespace kotobane
