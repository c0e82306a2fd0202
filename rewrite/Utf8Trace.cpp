#include "rewrite/Utf8Trace.h"

#include <algorithm>

#include "textutil/TextEncoding.h"
#include "textutil/Utf8Text.h"

namespace kotobane::tracing {

namespace {

// For every byte, the bytes it can become in the folded text: an ASCII byte its own folding, any other
// byte itself and what it becomes in each character that folds.
const std::array<ByteTable, 256>& FoldsTo() {
    static const auto table = [] {
        std::array<ByteTable, 256> t{};
        for (int b = 0; b < 0x80; ++b) t[b][b >= 'a' && b <= 'z' ? b - 0x20 : b] = true;
        for (int b = 0x80; b < 0x100; ++b) t[b][b] = true;
        const auto add = [&](const unsigned char* c, std::size_t length) {
            unsigned char folded[4];
            if (!Utf8FoldChar(c, length, folded)) return;
            for (std::size_t i = 0; i < length; ++i) t[c[i]][folded[i]] = true;
        };
        unsigned char c[3];
        for (int lead = 0xC2; lead <= 0xDF; ++lead)
            for (int b1 = 0x80; b1 <= 0xBF; ++b1) {
                c[0] = static_cast<unsigned char>(lead);
                c[1] = static_cast<unsigned char>(b1);
                add(c, 2);
            }
        for (int lead = 0xE0; lead <= 0xEF; ++lead)
            for (int b1 = 0x80; b1 <= 0xBF; ++b1)
                for (int b2 = 0x80; b2 <= 0xBF; ++b2) {
                    c[0] = static_cast<unsigned char>(lead);
                    c[1] = static_cast<unsigned char>(b1);
                    c[2] = static_cast<unsigned char>(b2);
                    add(c, 3);
                }
        return t;
    }();
    return table;
}

bool IsContinuation(unsigned char b) {
    return b >= 0x80 && b <= 0xBF;
}

// Where the character holding the byte at `at` (< text.size()) begins: a continuation byte belongs to
// the well-formed sequence of a lead byte at most three bytes before it that reaches over it, and is a
// character of its own otherwise (as Utf8IsBoundary sees it).
std::size_t CharStart(std::string_view text, std::size_t at) {
    if (!IsContinuation(static_cast<unsigned char>(text[at]))) return at;
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        const auto lead = static_cast<unsigned char>(text[at - back]);
        if (lead >= 0xC2 && lead <= 0xF4) return Utf8CharLengthAt(text, at - back) > back ? at - back : at;
        if (!IsContinuation(lead)) return at;
    }
    return at;
}

}  // namespace

// Only the characters that hold the bytes of the place are folded.
bool Utf8FoldedAt(std::string_view text, std::size_t at, std::string_view target) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* t = reinterpret_cast<const unsigned char*>(target.data());
    const std::size_t end = at + target.size();
    unsigned char folded[4];
    for (std::size_t i = CharStart(text, at); i < end;) {
        if (p[i] < 0x80) {
            const unsigned char f =
                p[i] >= 'a' && p[i] <= 'z' ? static_cast<unsigned char>(p[i] - 0x20) : p[i];
            if (f != t[i - at]) return false;
            ++i;
            continue;
        }
        const std::size_t length = Utf8CharLengthAt(text, i);
        Utf8FoldChar(p + i, length, folded);
        for (std::size_t k = 0; k < length; ++k)
            if (i + k >= at && i + k < end && folded[k] != t[i + k - at]) return false;
        i += length;
    }
    return true;
}

// Any position of the target can be one: a byte match may begin inside a character.
AnchorPair Utf8Candidates(std::string_view foldedTarget, const std::array<std::size_t, 256>& counts) {
    const auto& to = FoldsTo();
    std::vector<Anchor> anchors;
    for (std::size_t k = 0; k < foldedTarget.size(); ++k) {
        const auto want = static_cast<unsigned char>(foldedTarget[k]);
        ByteTable accept{};
        for (int b = 0; b < 256; ++b) accept[b] = to[b][want];
        anchors.push_back(MakeAnchor(k, accept, counts));
    }
    return AnchorPair(std::move(anchors));
}

// Candidates are checked on their character start first: one inside a character that a refused place
// already covers can count for nothing.
bool Utf8ScanPair(std::string_view text, std::string_view target, const AnchorPair& candidates,
                  std::vector<std::size_t>& matches, std::size_t& refused, Meter& meter) {
    const std::size_t len = target.size();
    std::size_t refusedEnd = 0;  // the end of the last refused place
    return ForEachCandidate(text, len, candidates, meter, [&](std::size_t at) {
        const bool start = CharStart(text, at) == at;
        if (!start && at < refusedEnd) return at + 1;
        if (!Utf8FoldedAt(text, at, target)) return at + 1;
        if (start && Utf8IsBoundary(text, at + len)) {
            matches.push_back(at);
            return at + len;
        }
        if (at >= refusedEnd) {
            ++refused;
            refusedEnd = at + len;
        }
        return at + 1;
    });
}

}  // namespace kotobane::tracing
