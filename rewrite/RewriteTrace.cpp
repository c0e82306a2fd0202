#include "rewrite/RewriteTrace.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rewrite/Rewrite.h"
#include "textutil/CodePage.h"
#include "textutil/MbString.h"

namespace kotobane {

namespace {

using ByteTable = std::array<bool, 256>;

// For every byte, the bytes a character starting with it can fold to first: a single byte folds on its
// own, a lead byte together with any byte after it.
const std::array<ByteTable, 256>& FoldedFirstBytes() {
    static const auto table = [] {
        std::array<ByteTable, 256> t{};
        char two[2];
        for (int b = 0; b < 256; ++b) {
            if (!IsDBCSLeadByte(static_cast<unsigned char>(b))) {
                two[0] = static_cast<char>(b);
                CaseFoldBuff(two, 1);
                t[b][static_cast<unsigned char>(two[0])] = true;
                continue;
            }
            t[b][b] = true;  // a lead byte at the very end stays as it is
            for (int c = 0; c < 256; ++c) {
                two[0] = static_cast<char>(b);
                two[1] = static_cast<char>(c);
                CaseFoldBuff(two, 2);
                t[b][static_cast<unsigned char>(two[0])] = true;
            }
        }
        return t;
    }();
    return table;
}

// How often each byte value stands in the text, counted in samples spread over it.
std::array<std::size_t, 256> ByteCounts(std::string_view text) {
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

// Where a pair's byte matches may begin: two character starts of the folded target (or one, taken
// twice), each with the text bytes that can begin a character folding to the target's byte there.
// They are the rarest such positions in the text, and preferably ones whose bytes a vector compare
// can test: one value, or two that differ in one bit (the cases of a letter).
class Candidates {
public:
    Candidates(std::string_view foldedTarget, const std::array<std::size_t, 256>& counts) {
        const auto& first = FoldedFirstBytes();
        std::vector<Anchor> anchors;
        for (std::size_t k = 0; k < foldedTarget.size();) {
            const auto want = static_cast<unsigned char>(foldedTarget[k]);
            Anchor a;
            a.at = k;
            std::vector<unsigned char> values;
            for (int b = 0; b < 256; ++b)
                if (first[b][want]) {
                    a.accept[b] = true;
                    a.cost += counts[b] + 1;
                    values.push_back(static_cast<unsigned char>(b));
                }
            if (values.size() == 1) {
                a.vector = true;
                a.value = values[0];
            } else if (values.size() == 2 &&
                       std::has_single_bit(static_cast<unsigned>(values[0] ^ values[1]))) {
                a.vector = true;
                a.orMask = static_cast<unsigned char>(values[0] ^ values[1]);
                a.value = static_cast<unsigned char>(values[0] | a.orMask);
            }
            anchors.push_back(a);
            k += IsDBCSLeadByte(want) && k + 1 < foldedTarget.size() ? 2 : 1;
        }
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
    struct Anchor {
        std::size_t at = 0;
        ByteTable accept{};
        std::size_t cost = 0;
        bool vector = false;
        unsigned char orMask = 0;
        unsigned char value = 0;
    };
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

// Whether the bytes at `at`, folded as if a character began there, are the folded target. The text
// ends at n: a lead byte there stands alone.
bool FoldsToTarget(const unsigned char* p, std::size_t n, std::size_t at, std::string_view foldedTarget,
                   std::string& window) {
    const auto& first = FoldedFirstBytes();
    const std::size_t len = foldedTarget.size();
    // Every character of the place must begin with a byte that can fold to the target's byte there;
    // most candidates fail this without being folded.
    for (std::size_t k = 0; k < len;) {
        if (!first[p[at + k]][static_cast<unsigned char>(foldedTarget[k])]) return false;
        k += IsDBCSLeadByte(p[at + k]) && at + k + 1 < n ? 2 : 1;
    }
    std::size_t end = at;
    while (end < at + len) end += IsDBCSLeadByte(p[end]) && end + 1 < n ? 2 : 1;
    window.assign(reinterpret_cast<const char*>(p + at), end - at);
    CaseFoldBuff(window.data(), window.size());
    return window.compare(0, len, foldedTarget) == 0;
}

// One pair's pass over a text, as a byte-level tool would look at it: every place whose bytes, folded
// as if a character began there, are the folded target. Places on a character start (the rewrite's:
// after a replaced place the text counts as starting afresh) are the ones the rewrite replaces (into
// `matches`); the others begin on a trail byte and are refused (counted from the left without
// overlapping each other, and not beginning inside a replaced place). False when stopped.
bool ScanPair(std::string_view text, std::string_view foldedTarget, const Candidates& candidates,
              std::string& window, std::vector<std::size_t>& matches, std::size_t& refused, Meter& meter) {
    constexpr std::size_t kSegment = 1u << 20;  // searched between two looks at the progress
    const std::size_t len = foldedTarget.size();
    const std::size_t n = text.size();
    if (len == 0 || len > n) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t last = n - len;  // the last place a match can begin
    std::size_t known = 0;             // a character start at or before the candidates
    std::size_t refusedEnd = 0;        // the end of the last refused place
    std::size_t from = 0;
    while (from <= last) {
        const std::size_t limit = std::min(last + 1, from + kSegment);
        while (from < limit) {
            const std::size_t at = candidates.Next(p, n, from, limit);
            if (at >= limit) {
                from = limit;
                break;
            }
            from = at + 1;
            const bool start = IsCharStart(p, known, at);
            known = start ? at : at - 1;
            if (!start && at < refusedEnd) continue;
            if (!FoldsToTarget(p, n, at, foldedTarget, window)) continue;
            if (start) {
                matches.push_back(at);
                known = from = at + len;
            } else {
                ++refused;
                refusedEnd = at + len;
            }
        }
        if (!meter.At(from)) return false;
    }
    return true;
}

// The places of the folded text where the folded target matches as the rewrite matches it: from the
// left, never overlapping, each beginning on a character start of the rest of the text after the
// match before it (the text counts as starting afresh there). For targets that end in a lone lead
// byte, whose rest runs out of step with the text's characters.
std::vector<std::size_t> MatchesOf(std::string_view folded, std::string_view target) {
    std::vector<std::size_t> at;
    const std::size_t len = target.size();
    const std::size_t n = folded.size();
    if (len == 0 || len > n) return at;
    const auto* p = reinterpret_cast<const unsigned char*>(folded.data());
    std::size_t known = 0;  // a character start at or before the candidates
    std::size_t pos = 0;
    while (pos + len <= n) {
        const void* hit = std::memchr(p + pos, target[0], n - len + 1 - pos);
        if (hit == nullptr) break;
        const auto c = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - p);
        const bool start = IsCharStart(p, known, c);
        known = start ? c : c - 1;
        if (start && folded.compare(c, len, target) == 0) {
            at.push_back(c);
            known = pos = c + len;
        } else {
            pos = c + 1;
        }
    }
    return at;
}

// Whether the folded target is made of whole characters (it does not end in a lone lead byte).
bool WholeCharacters(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (IsDBCSLeadByte(s[i]) && i + 1 == s.size()) return false;
        i += IsDBCSLeadByte(s[i]) ? 2 : 1;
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
            if (ranges && !(rlen == len && current.compare(m, len, replacement) == 0)) {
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

// One pair with a target, ready to run.
struct Stage {
    std::size_t line = 0;     // in the pair list
    std::string target;       // folded
    std::string replacement;  // as written
    bool whole = true;        // the target is made of whole characters
    Candidates candidates;
};

// The ends of one block's text as a stage found it, for the check at the block's edges.
struct Edges {
    std::string head, tail;
    bool shortText = false;  // the whole text is shorter than the ends looked at
};

// The work of one run: the stages and the buffers they share.
class Tracer {
public:
    Tracer(std::string_view text, const std::vector<std::string>& pairLines, bool withChanges,
           const RewriteProgress& progress)
        : FText(text), FWithChanges(withChanges), FMeter(progress, text.size(), 0) {
        const std::array<std::size_t, 256> counts = ByteCounts(text);
        for (std::size_t i = 0; i < pairLines.size(); ++i) {
            const ReplacePair pair = SplitPairLine(pairLines[i]);
            if (pair.target.empty()) continue;
            std::string target = AnsiCaseFold(pair.target);
            Candidates candidates(target, counts);
            FStages.push_back({i, std::move(target), pair.replacement, true, std::move(candidates)});
            FStages.back().whole = WholeCharacters(FStages.back().target);
            FLongest = std::max(FLongest, FStages.back().target.size());
        }
        FMeter.SetStages(FStages.size());
        FPairs = pairLines.size();
    }

    // The whole text in blocks of about `block` bytes, when the stages allow it and no match of any
    // stage crosses a block's edge; otherwise, or with `block` 0, as one. False when stopped.
    bool Run(std::size_t block, RewriteTrace& trace) {
        if (block > 0 && FText.size() >= 2 * block && FLongest <= kLongestInBlocks &&
            std::all_of(FStages.begin(), FStages.end(), [](const Stage& s) { return s.whole; })) {
            const std::optional<bool> done = RunBlocks(block, trace);
            if (done) return *done;
        }
        Reset(trace);
        FMeter.BeginSpan(0, FText.size());
        trace.result.assign(FText);
        return RunStages(trace.result, trace.pairs, FWithChanges ? &trace.changes : nullptr, nullptr);
    }

private:
    static constexpr std::size_t kLongestInBlocks = 256;

    void Reset(RewriteTrace& trace) const {
        trace.result.clear();
        trace.pairs.assign(FPairs, PairOutcome{});
        trace.changes.clear();
    }

    // Every stage in turn over `current`, which ends as the result; counts are added to `pairs`, the
    // changed places (in the result) go to `changes` when given. `edges`, when given, receives the ends
    // of the text each stage found.
    bool RunStages(std::string& current, std::vector<PairOutcome>& pairs, std::vector<ChangedRange>* changes,
                   std::vector<Edges>* edges) {
        for (std::size_t k = 0; k < FStages.size(); ++k) {
            const Stage& stage = FStages[k];
            if (edges) {
                Edges& e = (*edges)[k];
                const std::size_t reach = FLongest + 1;
                e.shortText = current.size() < reach;
                e.head.assign(current, 0, reach);
                e.tail.assign(current, current.size() - std::min(current.size(), reach));
            }
            FMeter.BeginStage(k, current.size());
            FMatches.clear();
            std::size_t refused = 0;
            if (!ScanPair(current, stage.target, stage.candidates, FWindow, FMatches, refused, FMeter))
                return false;
            if (!stage.whole) {
                // The scan's own matches assume the text's characters; the rest after such a match
                // begins on a trail byte, which the folded text's walk follows.
                FFolded.assign(current);
                CaseFoldBuff(FFolded.data(), FFolded.size());
                FMatches = MatchesOf(FFolded, stage.target);
            }
            pairs[stage.line].count += FMatches.size();
            pairs[stage.line].refused += refused;
            if (FMatches.empty()) continue;
            if (FReplacer.Run(current, FMatches, stage.target.size(), stage.replacement, FNext, changes))
                current.swap(FNext);
            if (!FMeter.At(current.size())) return false;
        }
        return true;
    }

    // Whether the pass over the joined texts of two blocks could have gone otherwise than over each on
    // its own: the first does not end on a byte after which a character begins, or a byte match of
    // the stage's target (on a character start or not) crosses the edge.
    bool EdgeMatters(const Stage& stage, const Edges& before, const Edges& after, bool afterIsLast) {
        if (before.shortText || (after.shortText && !afterIsLast)) return true;
        if (before.tail.empty() || IsDBCSLeadByte(before.tail.back())) return true;
        FJoined.assign(before.tail).append(after.head);
        const auto* p = reinterpret_cast<const unsigned char*>(FJoined.data());
        const std::size_t edge = before.tail.size();
        const std::size_t len = stage.target.size();
        for (std::size_t at = edge + 1 > len ? edge + 1 - len : 0; at < edge; ++at) {
            if (at + len > FJoined.size()) return true;
            if (FoldsToTarget(p, FJoined.size(), at, stage.target, FWindow)) return true;
        }
        return false;
    }

    // The blocks one after another; nullopt when an edge mattered (the caller starts again on the
    // whole text), false when stopped.
    std::optional<bool> RunBlocks(std::size_t block, RewriteTrace& trace) {
        Reset(trace);
        std::vector<Edges> previous(FStages.size()), edges(FStages.size());
        std::string current;
        std::vector<ChangedRange> changes;
        trace.result.reserve(FText.size() + FText.size() / 4);
        for (std::size_t start = 0; start < FText.size();) {
            const std::size_t end = BlockEnd(start, block);
            FMeter.BeginSpan(start, end - start);
            current.assign(FText.substr(start, end - start));
            changes.clear();
            if (!RunStages(current, trace.pairs, FWithChanges ? &changes : nullptr, &edges)) return false;
            if (start > 0) {
                for (std::size_t k = 0; k < FStages.size(); ++k)
                    if (EdgeMatters(FStages[k], previous[k], edges[k], end == FText.size()))
                        return std::nullopt;
            }
            const std::size_t offset = trace.result.size();
            for (const ChangedRange& r : changes) Append(trace.changes, {r.start + offset, r.end + offset});
            trace.result.append(current);
            previous.swap(edges);
            start = end;
        }
        return true;
    }

    // Where the block from `start` ends: after a line break soon after `start` + `block`, or else after
    // the first byte there after which a character begins; the text's end when little is left.
    std::size_t BlockEnd(std::size_t start, std::size_t block) const {
        const std::size_t n = FText.size();
        if (n - start < 2 * block) return n;
        const std::size_t from = start + block;
        const std::size_t look = std::min(n, from + std::max<std::size_t>(block / 8, 1) + 1);
        for (std::size_t i = from; i < look; ++i)
            if (FText[i - 1] == '\n') return i;
        for (std::size_t i = from; i < n; ++i)
            if (!IsDBCSLeadByte(FText[i - 1])) return i;
        return n;
    }

    std::string_view FText;
    bool FWithChanges;
    Meter FMeter;
    std::vector<Stage> FStages;
    std::size_t FPairs = 0;
    std::size_t FLongest = 0;
    std::string FNext, FWindow, FFolded, FJoined;
    std::vector<std::size_t> FMatches;
    Replacer FReplacer;
};

}  // namespace

bool TraceRewrite(std::string_view text, const std::vector<std::string>& pairLines, bool withChanges,
                  const RewriteProgress& progress, RewriteTrace& trace, std::size_t block) {
    Tracer tracer(text, pairLines, withChanges, progress);
    return tracer.Run(block, trace);
}

}  // namespace kotobane
