#pragma once

// What the report's passes share whatever the text's encoding: the byte counts of samples, the search
// of a pair's candidates by two of its target's positions a vector at a time, the progress meter, and
// the replacement of a pair's matches with the changed places moved along.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rewrite/RewriteChanges.h"
#include "rewrite/RewriteOutcome.h"

namespace kotobane::tracing {

using ByteTable = std::array<bool, 256>;

// How often each byte value stands in the text, counted in samples spread over it.
inline std::array<std::size_t, 256> ByteCounts(std::string_view text) {
    constexpr std::size_t kSample = 4096;
    constexpr std::size_t kSamples = 64;
    std::array<std::size_t, 256> counts{};
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto count = [&](std::size_t from, std::size_t size) {
        for (std::size_t i = from; i < from + size; ++i) ++counts[p[i]];
    };
    if (text.size() <= kSample * kSamples) {
        count(0, text.size());
    } else {
        const std::size_t step = text.size() / kSamples;
        for (std::size_t s = 0; s < kSamples; ++s) count(s * step, kSample);
    }
    return counts;
}

// One position of a folded target, with the text bytes that can stand there.
struct Anchor {
    std::size_t at = 0;
    ByteTable accept{};
    std::size_t cost = 0;  // how often those bytes stand in the samples
    bool vector = false;   // one value, or two that differ in one bit (the cases of a letter)
    unsigned char orMask = 0;
    unsigned char value = 0;
};

// The anchor at `at` that accepts the bytes of `accept`, costed by the byte counts.
inline Anchor MakeAnchor(std::size_t at, const ByteTable& accept,
                         const std::array<std::size_t, 256>& counts) {
    Anchor a;
    a.at = at;
    a.accept = accept;
    std::vector<unsigned char> values;
    for (int b = 0; b < 256; ++b)
        if (accept[b]) {
            a.cost += counts[b] + 1;
            values.push_back(static_cast<unsigned char>(b));
        }
    if (values.size() == 1) {
        a.vector = true;
        a.value = values[0];
    } else if (values.size() == 2 && std::has_single_bit(static_cast<unsigned>(values[0] ^ values[1]))) {
        a.vector = true;
        a.orMask = static_cast<unsigned char>(values[0] ^ values[1]);
        a.value = static_cast<unsigned char>(values[0] | a.orMask);
    }
    return a;
}

// Where a pair's byte matches may begin: two anchors of its target (or one, taken twice), the
// rarest in the text and preferably ones a vector compare can test.
class AnchorPair {
public:
    AnchorPair() = default;
    explicit AnchorPair(std::vector<Anchor> anchors) {
        // The cheapest first, those a vector can test before the others.
        std::stable_sort(anchors.begin(), anchors.end(), [](const Anchor& x, const Anchor& y) {
            return x.vector != y.vector ? x.vector : x.cost < y.cost;
        });
        FA = anchors[0];
        FB = anchors.size() > 1 && anchors[1].vector == anchors[0].vector ? anchors[1] : anchors[0];
        FReach = std::max(FA.at, FB.at);
    }

    // The first place in [from, limit) whose bytes at the two positions can stand there; `limit` when
    // there is none. `limit` <= n.
    std::size_t Next(const unsigned char* p, std::size_t n, std::size_t from, std::size_t limit) const {
#if defined(__SSE2__)
        if (FA.vector) {
            const __m128i orA = _mm_set1_epi8(static_cast<char>(FA.orMask));
            const __m128i valA = _mm_set1_epi8(static_cast<char>(FA.value));
            const __m128i orB = _mm_set1_epi8(static_cast<char>(FB.orMask));
            const __m128i valB = _mm_set1_epi8(static_cast<char>(FB.value));
            const auto mask = [&](std::size_t at) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + FA.at));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + FB.at));
                return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
                    _mm_cmpeq_epi8(_mm_or_si128(a, orA), valA), _mm_cmpeq_epi8(_mm_or_si128(b, orB), valB))));
            };
            while (from < limit && from + FReach + 32 <= n) {
                const unsigned low = mask(from);
                const unsigned high = mask(from + 16);
                if (low | high) {
                    const std::size_t at =
                        from + static_cast<std::size_t>(std::countr_zero(low | (high << 16)));
                    return std::min(at, limit);
                }
                from += 32;
            }
        }
#endif
        for (; from < limit && from + FReach < n; ++from)
            if (FA.accept[p[from + FA.at]] && FB.accept[p[from + FB.at]]) return from;
        return limit;
    }

private:
    Anchor FA, FB;
    std::size_t FReach = 0;
};

// Tells the caller's progress how far the pairs have come, every few megabytes of text searched or
// written. The text is worked on in spans (blocks, or the whole); a pair's share of a span is its share
// of the pairs.
class Meter {
public:
    Meter(const RewriteProgress& progress, std::size_t total, std::size_t stages)
        : FProgress(progress), FTotal(total), FStages(std::max<std::size_t>(stages, 1)) {}

    void SetStages(std::size_t stages) { FStages = std::max<std::size_t>(stages, 1); }

    void BeginSpan(std::size_t base, std::size_t extent) {
        FBase = base;
        FExtent = extent;
    }

    void BeginStage(std::size_t stage, std::size_t size) {
        FStage = stage;
        FSize = size;
        FAt = 0;
    }

    // The stage has come to `at` of its text; false when the caller wants it stopped.
    bool At(std::size_t at) {
        if (!FProgress) return true;
        FWork += at > FAt ? at - FAt : 0;
        FAt = std::max(FAt, at);
        if (FWork < kStep) return true;
        FWork = 0;
        const double share =
            FSize ? static_cast<double>(std::min(FAt, FSize)) / static_cast<double>(FSize) : 1.0;
        const double done = static_cast<double>(FBase) + static_cast<double>(FExtent) *
                                                             (static_cast<double>(FStage) + share) /
                                                             static_cast<double>(FStages);
        // A run that starts again on the whole text does not take the bar back.
        FDone = std::max(FDone, std::min(FTotal, static_cast<std::size_t>(done)));
        return FProgress(FDone, FTotal);
    }

    static constexpr std::size_t kStep = 2u << 20;

private:
    const RewriteProgress& FProgress;
    std::size_t FTotal;
    std::size_t FStages;
    std::size_t FBase = 0;
    std::size_t FExtent = 0;
    std::size_t FStage = 0;
    std::size_t FSize = 0;
    std::size_t FAt = 0;
    std::size_t FWork = 0;
    std::size_t FDone = 0;
};

// Walks the places in [0, text size - len] that the candidates let through, in segments with a look at
// the progress after each: `visit(at)` judges a place and gives where the walk goes on (after `at`).
// False when the progress said stop.
template <class Visit>
bool ForEachCandidate(std::string_view text, std::size_t len, const AnchorPair& candidates, Meter& meter,
                      Visit visit) {
    constexpr std::size_t kSegment = 1u << 20;  // searched between two looks at the progress
    const std::size_t n = text.size();
    if (len == 0 || len > n) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t last = n - len;  // the last place a match can begin
    std::size_t from = 0;
    while (from <= last) {
        const std::size_t limit = std::min(last + 1, from + kSegment);
        while (from < limit) {
            const std::size_t at = candidates.Next(p, n, from, limit);
            if (at >= limit) {
                from = limit;
                break;
            }
            from = visit(at);
        }
        if (!meter.At(from)) return false;
    }
    return true;
}

// A range list with a new range added at its end: merged into the last when they overlap or touch.
inline void Append(std::vector<ChangedRange>& ranges, ChangedRange range) {
    if (!ranges.empty() && range.start <= ranges.back().end) {
        ranges.back().end = std::max(ranges.back().end, range.end);
        return;
    }
    ranges.push_back(range);
}

// What one pair's replacements make of the text and of the places changed before.
class Replacer {
public:
    // The text with the matches (of `len` bytes each) replaced: in `current` itself when the
    // replacement is as long as the target (false), otherwise into `next` (true). With `ranges`, the
    // places changed before are moved into the new text and the new ones added. A replacement that
    // writes the very bytes it replaces changes nothing.
    bool Run(std::string& current, const std::vector<std::size_t>& matches, std::size_t len,
             std::string_view replacement, std::string& next, std::vector<ChangedRange>* ranges) {
        const std::size_t rlen = replacement.size();
        FWritten.clear();
        FChanging.clear();
        if (rlen == len) {
            // Written over the matches where they stand; `next` is not needed.
            for (const std::size_t m : matches) {
                if (current.compare(m, len, replacement) == 0) continue;
                if (ranges) {
                    FChanging.push_back(m);
                    FWritten.push_back({m, m + len});
                }
                current.replace(m, len, replacement);
            }
            if (ranges && !FChanging.empty()) Move(*ranges, len);
            return false;
        }
        next.clear();
        next.reserve(current.size() - matches.size() * len + matches.size() * rlen);
        std::size_t copied = 0;
        for (const std::size_t m : matches) {
            next.append(current, copied, m - copied);
            if (ranges) {
                FChanging.push_back(m);
                FWritten.push_back({next.size(), next.size() + rlen});
            }
            next.append(replacement);
            copied = m + len;
        }
        next.append(current, copied, std::string::npos);
        if (ranges && !FChanging.empty()) Move(*ranges, len);
        return true;
    }

private:
    // The places changed before, moved into the new text: an offset after a changing match moves with
    // its end, one inside it goes to its replacement's start (a start) or end (an end), where the
    // replacement's own range covers the rest.
    void Move(std::vector<ChangedRange>& ranges, std::size_t len) {
        FMapped.clear();
        std::size_t s = 0, e = 0;  // the changing matches wholly before a start, an end
        const auto move = [&](std::size_t offset, std::size_t& k, bool isEnd) {
            while (k < FChanging.size() && FChanging[k] + len <= offset) ++k;
            if (k < FChanging.size() && FChanging[k] < offset)
                return isEnd ? FWritten[k].end : FWritten[k].start;
            if (k == 0) return offset;
            return offset - (FChanging[k - 1] + len) + FWritten[k - 1].end;
        };
        for (const ChangedRange& r : ranges) {
            const std::size_t start = move(r.start, s, false);
            const std::size_t end = std::max(start, move(r.end, e, true));
            FMapped.push_back({start, end});
        }
        FMerged.clear();
        std::size_t a = 0, b = 0;
        while (a < FMapped.size() || b < FWritten.size()) {
            const bool fromMapped =
                b == FWritten.size() || (a < FMapped.size() && FMapped[a].start <= FWritten[b].start);
            Append(FMerged, fromMapped ? FMapped[a++] : FWritten[b++]);
        }
        ranges.swap(FMerged);
    }

    std::vector<ChangedRange> FWritten;  // the changing matches' replacements, in the new text
    std::vector<std::size_t> FChanging;  // their places in the old text
    std::vector<ChangedRange> FMapped, FMerged;
};

}  // namespace kotobane::tracing
