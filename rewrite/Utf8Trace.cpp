#include "rewrite/Utf8Trace.h"

#include <algorithm>
#include <array>
#include <optional>

#include "rewrite/Rewrite.h"
#include "rewrite/TraceParts.h"
#include "textutil/TextEncoding.h"
#include "textutil/Utf8Text.h"

namespace kotobane {

namespace {

using trace::ByteTable;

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

// Whether the folded text has the folded target at `at` (at + target size <= text size), whatever the
// characters there: the characters that hold those bytes are folded, no more.
bool FoldedAt(std::string_view text, std::size_t at, std::string_view target) {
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

// A pair's anchors: every position of its folded target, with the text bytes that can become its byte.
trace::AnchorPair Candidates(std::string_view foldedTarget, const std::array<std::size_t, 256>& counts) {
    const auto& to = FoldsTo();
    std::vector<trace::Anchor> anchors;
    for (std::size_t k = 0; k < foldedTarget.size(); ++k) {
        const auto want = static_cast<unsigned char>(foldedTarget[k]);
        ByteTable accept{};
        for (int b = 0; b < 256; ++b) accept[b] = to[b][want];
        anchors.push_back(trace::MakeAnchor(k, accept, counts));
    }
    return trace::AnchorPair(std::move(anchors));
}

// One pair's pass over a text, as a byte-level tool would look at it: every place where the folded
// text holds the folded target. Places that begin and end on character boundaries, from the left and
// never overlapping, are the ones the rewrite replaces (into `matches`); the others are refused
// (counted from the left without overlapping each other, and not beginning inside a replaced place).
// False when stopped.
bool ScanPair(std::string_view text, std::string_view target, const trace::AnchorPair& candidates,
              std::vector<std::size_t>& matches, std::size_t& refused, trace::Meter& meter) {
    constexpr std::size_t kSegment = 1u << 20;  // searched between two looks at the progress
    const std::size_t len = target.size();
    const std::size_t n = text.size();
    if (len == 0 || len > n) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t last = n - len;  // the last place a match can begin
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
            const bool start = CharStart(text, at) == at;
            if (!start && at < refusedEnd) continue;
            if (!FoldedAt(text, at, target)) continue;
            if (start && Utf8IsBoundary(text, at + len)) {
                matches.push_back(at);
                from = at + len;
            } else if (at >= refusedEnd) {
                ++refused;
                refusedEnd = at + len;
            }
        }
        if (!meter.At(from)) return false;
    }
    return true;
}

// One pair with a target, ready to run.
struct Stage {
    std::size_t line = 0;     // in the pair list
    std::string target;       // folded
    std::string replacement;  // as written
    trace::AnchorPair candidates;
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
        const std::array<std::size_t, 256> counts = trace::ByteCounts(text);
        for (std::size_t i = 0; i < pairLines.size(); ++i) {
            const ReplacePair pair = SplitPairLine(pairLines[i], TextEncoding::Utf8);
            if (pair.target.empty()) continue;
            std::string target = Utf8CaseFold(pair.target);
            trace::AnchorPair candidates = Candidates(target, counts);
            FLongest = std::max(FLongest, target.size());
            FStages.push_back({i, std::move(target), pair.replacement, std::move(candidates)});
        }
        FMeter.SetStages(FStages.size());
        FPairs = pairLines.size();
    }

    // The whole text in blocks of about `block` bytes, when the targets allow it and no match of any
    // stage crosses a block's edge; otherwise, or with `block` 0, as one. False when stopped.
    bool Run(std::size_t block, RewriteTrace& out) {
        if (block > 0 && FText.size() >= 2 * block && FLongest <= kLongestInBlocks) {
            const std::optional<bool> done = RunBlocks(block, out);
            if (done) return *done;
        }
        Reset(out);
        FMeter.BeginSpan(0, FText.size());
        out.result.assign(FText);
        return RunStages(out.result, out.pairs, FWithChanges ? &out.changes : nullptr, nullptr);
    }

private:
    static constexpr std::size_t kLongestInBlocks = 256;

    void Reset(RewriteTrace& out) const {
        out.result.clear();
        out.pairs.assign(FPairs, PairOutcome{});
        out.changes.clear();
    }

    // How far from an edge the check at the edge looks: a byte match that crosses it, and the
    // characters (up to four bytes) that hold its ends.
    std::size_t Reach() const { return FLongest + 4; }

    // Every stage in turn over `current`, which ends as the result; counts are added to `pairs`, the
    // changed places (in the result) go to `changes` when given. `edges`, when given, receives the ends
    // of the text each stage found.
    bool RunStages(std::string& current, std::vector<PairOutcome>& pairs, std::vector<ChangedRange>* changes,
                   std::vector<Edges>* edges) {
        for (std::size_t k = 0; k < FStages.size(); ++k) {
            const Stage& stage = FStages[k];
            if (edges) {
                Edges& e = (*edges)[k];
                const std::size_t reach = Reach();
                e.shortText = current.size() < reach;
                e.head.assign(current, 0, reach);
                e.tail.assign(current, current.size() - std::min(current.size(), reach));
            }
            FMeter.BeginStage(k, current.size());
            FMatches.clear();
            std::size_t refused = 0;
            if (!ScanPair(current, stage.target, stage.candidates, FMatches, refused, FMeter)) return false;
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
    // its own: a character reaches over the edge, or a byte match of the stage's target (on character
    // boundaries or not) crosses it.
    bool EdgeMatters(const Stage& stage, const Edges& before, const Edges& after, bool afterIsLast) {
        if (before.shortText || (after.shortText && !afterIsLast)) return true;
        FJoined.assign(before.tail).append(after.head);
        const std::size_t edge = before.tail.size();
        if (!Utf8IsBoundary(FJoined, edge)) return true;
        const std::size_t len = stage.target.size();
        for (std::size_t at = edge + 1 - len; at < edge; ++at) {
            if (at + len > FJoined.size()) return true;
            if (FoldedAt(FJoined, at, stage.target)) return true;
        }
        return false;
    }

    // The blocks one after another; nullopt when an edge mattered (the caller starts again on the
    // whole text), false when stopped.
    std::optional<bool> RunBlocks(std::size_t block, RewriteTrace& out) {
        Reset(out);
        std::vector<Edges> previous(FStages.size()), edges(FStages.size());
        std::string current;
        std::vector<ChangedRange> changes;
        out.result.reserve(FText.size() + FText.size() / 4);
        for (std::size_t start = 0; start < FText.size();) {
            const std::size_t end = BlockEnd(start, block);
            FMeter.BeginSpan(start, end - start);
            current.assign(FText.substr(start, end - start));
            changes.clear();
            if (!RunStages(current, out.pairs, FWithChanges ? &changes : nullptr, &edges)) return false;
            if (start > 0) {
                for (std::size_t k = 0; k < FStages.size(); ++k)
                    if (EdgeMatters(FStages[k], previous[k], edges[k], end == FText.size()))
                        return std::nullopt;
            }
            const std::size_t offset = out.result.size();
            for (const ChangedRange& r : changes)
                trace::Append(out.changes, {r.start + offset, r.end + offset});
            out.result.append(current);
            previous.swap(edges);
            start = end;
        }
        return true;
    }

    // Where the block from `start` ends: after a line break soon after `start` + `block`, or else at
    // the first character boundary there; the text's end when little is left.
    std::size_t BlockEnd(std::size_t start, std::size_t block) const {
        const std::size_t n = FText.size();
        if (n - start < 2 * block) return n;
        const std::size_t from = start + block;
        const std::size_t look = std::min(n, from + std::max<std::size_t>(block / 8, 1) + 1);
        for (std::size_t i = from; i < look; ++i)
            if (FText[i - 1] == '\n') return i;
        for (std::size_t i = from; i < n; ++i)
            if (Utf8IsBoundary(FText, i)) return i;
        return n;
    }

    std::string_view FText;
    bool FWithChanges;
    trace::Meter FMeter;
    std::vector<Stage> FStages;
    std::size_t FPairs = 0;
    std::size_t FLongest = 0;
    std::string FNext, FJoined;
    std::vector<std::size_t> FMatches;
    trace::Replacer FReplacer;
};

}  // namespace

bool Utf8TraceRewrite(std::string_view text, const std::vector<std::string>& pairLines, bool withChanges,
                      const RewriteProgress& progress, RewriteTrace& out, std::size_t block) {
    Tracer tracer(text, pairLines, withChanges, progress);
    return tracer.Run(block, out);
}

}  // namespace kotobane
