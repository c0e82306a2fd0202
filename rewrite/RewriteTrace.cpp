#include "rewrite/RewriteTrace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "rewrite/Rewrite.h"
#include "rewrite/TraceParts.h"
#include "rewrite/Utf8Trace.h"
#include "textutil/CodePage.h"
#include "textutil/MbString.h"
#include "textutil/Utf8Text.h"

namespace kotobane {

namespace {

using tracing::Append;
using tracing::ByteTable;
using tracing::Meter;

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

// Where a pair's byte matches may begin: two character starts of the folded target (or one, taken
// twice), each with the text bytes that can begin a character folding to the target's byte there.
tracing::AnchorPair Candidates(std::string_view foldedTarget, const std::array<std::size_t, 256>& counts) {
    const auto& first = FoldedFirstBytes();
    std::vector<tracing::Anchor> anchors;
    for (std::size_t k = 0; k < foldedTarget.size();) {
        const auto want = static_cast<unsigned char>(foldedTarget[k]);
        ByteTable accept{};
        for (int b = 0; b < 256; ++b) accept[b] = first[b][want];
        anchors.push_back(tracing::MakeAnchor(k, accept, counts));
        k += IsDBCSLeadByte(want) && k + 1 < foldedTarget.size() ? 2 : 1;
    }
    return tracing::AnchorPair(std::move(anchors));
}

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
bool ScanPair(std::string_view text, std::string_view foldedTarget, const tracing::AnchorPair& candidates,
              std::string& window, std::vector<std::size_t>& matches, std::size_t& refused, Meter& meter) {
    const std::size_t len = foldedTarget.size();
    const std::size_t n = text.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t known = 0;       // a character start at or before the candidates
    std::size_t refusedEnd = 0;  // the end of the last refused place
    return tracing::ForEachCandidate(text, len, candidates, meter, [&](std::size_t at) {
        const bool start = IsCharStart(p, known, at);
        known = start ? at : at - 1;
        if (!start && at < refusedEnd) return at + 1;
        if (!FoldsToTarget(p, n, at, foldedTarget, window)) return at + 1;
        if (start) {
            matches.push_back(at);
            known = at + len;
            return at + len;
        }
        ++refused;
        refusedEnd = at + len;
        return at + 1;
    });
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

// One pair with a target, ready to run.
struct Stage {
    std::size_t line = 0;     // in the pair list
    std::string target;       // folded
    std::string replacement;  // as written
    bool whole = true;        // the target is made of whole characters
    tracing::AnchorPair candidates;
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
           const RewriteProgress& progress, TextEncoding encoding)
        : FText(text),
          FWithChanges(withChanges),
          FUtf8(encoding == TextEncoding::Utf8),
          FMeter(progress, text.size(), 0) {
        const std::array<std::size_t, 256> counts = tracing::ByteCounts(text);
        for (std::size_t i = 0; i < pairLines.size(); ++i) {
            const ReplacePair pair = SplitPairLine(pairLines[i], encoding);
            if (pair.target.empty()) continue;
            std::string target = FUtf8 ? Utf8CaseFold(pair.target) : AnsiCaseFold(pair.target);
            tracing::AnchorPair candidates =
                FUtf8 ? tracing::Utf8Candidates(target, counts) : Candidates(target, counts);
            FStages.push_back({i, std::move(target), pair.replacement, true, std::move(candidates)});
            // A UTF-8 match ends on a character boundary, so the rest after it keeps the text's characters.
            FStages.back().whole = FUtf8 || WholeCharacters(FStages.back().target);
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
                const std::size_t reach = Reach();
                e.shortText = current.size() < reach;
                e.head.assign(current, 0, reach);
                e.tail.assign(current, current.size() - std::min(current.size(), reach));
            }
            FMeter.BeginStage(k, current.size());
            FMatches.clear();
            std::size_t refused = 0;
            const bool scanned =
                FUtf8 ? tracing::Utf8ScanPair(current, stage.target, stage.candidates, FMatches, refused,
                                              FMeter)
                      : ScanPair(current, stage.target, stage.candidates, FWindow, FMatches, refused, FMeter);
            if (!scanned) return false;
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

    // How far from an edge the check at the edge looks: a byte match that crosses it and the byte
    // after it, or in UTF-8 the characters (up to four bytes) that hold its ends.
    std::size_t Reach() const { return FLongest + (FUtf8 ? 4 : 1); }

    // Whether the pass over the joined texts of two blocks could have gone otherwise than over each on
    // its own: the edge is not a character boundary of the joined text (in CP932: the first does not
    // end on a byte after which a character begins), or a byte match of the stage's target (on a
    // character start or not) crosses the edge.
    bool EdgeMatters(const Stage& stage, const Edges& before, const Edges& after, bool afterIsLast) {
        if (before.shortText || (after.shortText && !afterIsLast)) return true;
        if (!FUtf8 && (before.tail.empty() || IsDBCSLeadByte(before.tail.back()))) return true;
        FJoined.assign(before.tail).append(after.head);
        const auto* p = reinterpret_cast<const unsigned char*>(FJoined.data());
        const std::size_t edge = before.tail.size();
        if (FUtf8 && !Utf8IsBoundary(FJoined, edge)) return true;
        const std::size_t len = stage.target.size();
        for (std::size_t at = edge + 1 > len ? edge + 1 - len : 0; at < edge; ++at) {
            if (at + len > FJoined.size()) return true;
            if (FUtf8 ? tracing::Utf8FoldedAt(FJoined, at, stage.target)
                      : FoldsToTarget(p, FJoined.size(), at, stage.target, FWindow))
                return true;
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

    // Where the block from `start` ends: after a line break soon after `start` + `block`, or else at the
    // first character boundary there; the text's end when little is left.
    std::size_t BlockEnd(std::size_t start, std::size_t block) const {
        const std::size_t n = FText.size();
        if (n - start < 2 * block) return n;
        const std::size_t from = start + block;
        const std::size_t look = std::min(n, from + std::max<std::size_t>(block / 8, 1) + 1);
        for (std::size_t i = from; i < look; ++i)
            if (FText[i - 1] == '\n') return i;
        for (std::size_t i = from; i < n; ++i)
            if (FUtf8 ? Utf8IsBoundary(FText, i) : !IsDBCSLeadByte(FText[i - 1])) return i;
        return n;
    }

    std::string_view FText;
    bool FWithChanges;
    bool FUtf8;
    Meter FMeter;
    std::vector<Stage> FStages;
    std::size_t FPairs = 0;
    std::size_t FLongest = 0;
    std::string FNext, FWindow, FFolded, FJoined;
    std::vector<std::size_t> FMatches;
    tracing::Replacer FReplacer;
};

}  // namespace

bool TraceRewrite(std::string_view text, const std::vector<std::string>& pairLines, bool withChanges,
                  const RewriteProgress& progress, RewriteTrace& trace, std::size_t block,
                  TextEncoding encoding) {
    Tracer tracer(text, pairLines, withChanges, progress, encoding);
    return tracer.Run(block, trace);
}

}  // namespace kotobane
