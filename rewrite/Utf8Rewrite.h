#pragma once

// The rewrite of UTF-8 text: the same rule as for CP932 (each pair in order replaces every case-blind
// match of its target in the output of the pair before, from the left, never overlapping), with UTF-8's
// characters (Utf8CharLengthAt) and folding (Utf8CaseFold). A match begins and ends on character
// boundaries; an invalid byte is a character of its own and is never matched inside.
//
// UTF-8 is simpler than CP932 here: whether a byte begins a character shows from at most three bytes on
// either side of it, so a stage holds back only what a match could still need: target length - 1 bytes
// for a target of well-formed characters, three more for one holding an invalid byte (whether such a
// byte stands alone depends on the bytes after it).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/Rewrite.h"

namespace kotobane {

// One pair applied to a stream of UTF-8 bytes, or a run of pairs that cannot interact (Utf8RunsOfPairs), each
// of its parts a pair, all searched in one pass from the left.
class Utf8Stage {
public:
    Utf8Stage(std::string_view target, std::string_view replacement);
    explicit Utf8Stage(const std::vector<ReplacePair>& run);

    // Picks the two bytes of the target that candidates are searched by: those whose text bytes are
    // rarest by `frequency` (byte counts of a sample of the text).
    void ChooseAnchor(const std::array<std::uint32_t, 256>& frequency);

    // Takes the next piece of the input (`final`: the text ends after it). Appends the settled output
    // to `out`; when `passed` is given and the piece needed no change, sets it to the settled part of
    // `in` instead and appends nothing. Returns whether `passed` was set.
    bool Process(std::string_view in, bool final, std::string& out, std::string_view* passed);

    // The whole text in one pass of the vector kernels (fastreplace::ReplaceAll), appended to `out`;
    // false, with `out` untouched, when that pass declines the target or the processor, or the stage
    // has already taken input.
    bool ReplaceWhole(std::string_view text, std::string& out);

    std::size_t Count() const { return FCount; }
    std::size_t Count(std::size_t part) const { return FParts.empty() ? FCount : FParts[part].count; }
    void Restart();

private:
    struct Before {  // up to three input bytes right before a piece
        unsigned char bytes[3] = {};
        std::size_t size = 0;
    };
    std::size_t Settle(const unsigned char* d, std::size_t size, std::size_t limit, bool final,
                       const Before& before);
    std::size_t NextCandidate(const unsigned char* d, std::size_t size, std::size_t from,
                              std::size_t end) const;
    bool Matches(const unsigned char* d, std::size_t size, std::size_t at, const Before& before,
                 std::string_view target) const;
    std::size_t PartAt(const unsigned char* d, std::size_t size, std::size_t at, const Before& before) const;
    std::size_t NextPartCandidate(const unsigned char* d, std::size_t size, std::size_t from,
                                  std::size_t end) const;
    bool MayBeginPart(const unsigned char* d, std::size_t size, std::size_t at) const;
    void Tally();
    bool MayBegin(const unsigned char* d, std::size_t size, std::size_t at) const;
    void Emit(const unsigned char* d, std::size_t from, std::size_t stop, std::string& out) const;
    static Before After(const Before& before, const unsigned char* d, std::size_t size);

    std::string FTarget;  // folded
    std::string FReplacement;
    std::vector<std::array<unsigned char, 2>>
        FValues;                            // per target byte: the text bytes that can stand there
    std::size_t FAnchor = 0, FAnchor2 = 0;  // the two target bytes candidates are searched by
    std::size_t FNeed = 0;                  // bytes after a match needed to decide it
    bool FNeedsBefore = false;
    bool FWide = false;  // the candidate search may use 32-byte vectors
    std::size_t FCount = 0;
    std::string FHeld;  // input not yet settled
    Before FBefore;     // the input bytes right before FHeld
    std::string FSeam;
    std::vector<std::size_t> FMatches;
    std::vector<std::uint32_t> FMatchParts;  // a run's: the part of each match
    std::size_t FLongest = 0;                // the longest target

    // A run of pairs: each part's folded target, replacement and count; the parts by the first bytes of
    // their folded targets (as many as the target has, up to four: `FKeyLengths`); the byte values a
    // target's first and second byte can have in the text.
    struct Part {
        std::string target, replacement;
        std::size_t count = 0;
    };
    std::vector<Part> FParts;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> FKeys;  // sorted (key, part)
    std::vector<std::size_t> FKeyLengths;
    std::size_t FShortest = 0;
    std::array<bool, 256> FFirst{}, FSecond{};
    std::array<unsigned char, 48> FFirstTable{};  // FFirst as nibble tables for the vector search
};

// The pairs with a non-empty target, in order, cut into the longest runs of consecutive pairs no two of
// which can interact, so that one pass from the left that replaces each place where one of a run's
// targets matches gives what the run gives pair after pair. Judged conservatively, on folded forms:
// a pair of a run has a target and a non-empty replacement of well-formed characters; no character of
// an earlier replacement is a character of a later target (so no replacement, alone or joined with the
// text beside it, makes a later target); no target holds another or overlaps it (an end of one is the
// start of the other). A pair that cannot join is a run of its own.
std::vector<std::vector<std::size_t>> Utf8RunsOfPairs(const std::vector<ReplacePair>& pairs);

// A cascade of Utf8Stage, one per pair with a non-empty target, fed in chunks.
class Utf8Rewriter {
public:
    using Sink = std::function<void(std::string_view)>;

    // A run of at least `together` pairs that cannot interact is one stage.
    Utf8Rewriter(const std::vector<ReplacePair>& pairs, std::size_t chunk, std::size_t together = 8);

    void Write(std::string_view bytes, const Sink& sink);
    void Finish(const Sink& sink);
    void Reset();
    std::vector<std::size_t> Counts() const;

    // The whole text rewritten, appended to `out`.
    void RewriteAll(std::string_view text, std::string& out);

private:
    void Choose(std::string_view text);
    void Run(std::string_view piece, bool final, const Sink* sink, std::string* direct);

    std::vector<Utf8Stage> FStages;
    std::vector<std::size_t> FStageOfPair, FPartOfPair;
    std::size_t FChunk;
    std::string FWork[2];
    bool FChosen = false;
    bool FFinished = false;
};

}  // namespace kotobane
