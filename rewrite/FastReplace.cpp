#include "rewrite/FastReplace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "textutil/CodePage.h"
#include "textutil/Utf8Text.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define KOTOBANE_FAST_REPLACE 1
#endif

namespace kotobane {

namespace fastreplace {

#ifdef KOTOBANE_FAST_REPLACE
namespace {

using uchar = unsigned char;
using ByteSet = std::array<std::uint64_t, 4>;

constexpr std::size_t kBlock = 64;

int VectorLevel();
// Most values a searched byte may stand for.
constexpr int kMaxValues = 4;

bool Has(const ByteSet& set, uchar b) noexcept {
    return (set[b >> 6] >> (b & 63)) & 1;
}
int Count(const ByteSet& set) noexcept {
    int n = 0;
    for (const std::uint64_t w : set) n += __builtin_popcountll(w);
    return n;
}

// The case folding for matching (CaseFoldBuff: the upper-casing, with every code of a Roman numeral
// taken as one) character by character, and whether it keeps the shape of every character: a lead
// byte stays a lead byte, a one-byte character stays a one-byte character. The pass relies on that to
// settle character starts on the text as it stands instead of on a folded copy. (A few characters
// change their lead byte too: the Roman numerals of the IBM rows, small and capital, become the
// capital ones of the NEC row, a lead byte still.)
struct Folding {
    const CaseFoldTable& table = CaseFolds();
    const std::array<uchar, 256>& single = table.Single;
    bool keepsShape = true;

    Folding() {
        for (int b = 0; b < 256; ++b) {
            const bool lead = IsDBCSLeadByte(static_cast<uchar>(b));
            if (IsDBCSLeadByte(single[b]) != lead) keepsShape = false;
            if (!lead) continue;
            for (int trail = 0; trail < 256; ++trail)
                if (!IsDBCSLeadByte(
                        static_cast<uchar>(UpperPair(static_cast<uchar>(b), static_cast<uchar>(trail)) >> 8)))
                    keepsShape = false;
        }
    }

    std::uint16_t UpperPair(uchar lead, uchar trail) const noexcept { return table.FoldPair(lead, trail); }
};

const Folding& Folds() {
    static const Folding folding;
    return folding;
}

// What the pass needs to know of a target: for each of its bytes the text bytes that may match it
// there, for each of its double-byte characters the text characters that match it, and the two bytes
// looked for in the search.
struct Plan {
    bool utf8 = false;   // UTF-8: every byte that is not 80-BF begins a character, and the target's
                         // first byte is one, so every candidate is a character start
    std::string folded;  // the folded target
    std::size_t m = 0;
    std::vector<ByteSet> accept;
    std::vector<std::vector<std::uint16_t>> pairs;  // at the lead byte of each double-byte character
    bool pairsDecide = false;   // some double-byte character has more than one text form: its pairs decide
    bool foldsDecide = false;   // UTF-8: the bytes on their own do not decide, the folded characters do
    bool shortDecided = false;  // a target of one or two bytes is decided by its bytes on their own
    std::size_t k1 = 0, k2 = 0;
    int values = 1;  // per searched byte, the shorter list padded with its first value
    uchar v1[kMaxValues]{}, v2[kMaxValues]{};
    uchar or1 = 0, or2 = 0;  // a bit set in the text byte before comparing: both cases of a letter at once
    bool searchDecides = false;  // the two searched bytes are the whole target
    bool dense = false;          // the samples of the text hold many candidates
    bool borderFree = false;     // no two matches can overlap: no end of the target begins it too
};

void Accept(Plan& plan, std::size_t j, uchar b) {
    plan.accept[j][b >> 6] |= std::uint64_t{1} << (b & 63);
}

bool PlanCp932(std::string_view target, Plan& plan) {
    const Folding& folds = Folds();
    if (!folds.keepsShape) return false;
    std::string& upper = plan.folded;
    upper.assign(target);
    CaseFoldBuff(upper.data(), upper.size());
    const auto* u = reinterpret_cast<const uchar*>(upper.data());
    const std::size_t m = upper.size();
    plan.m = m;
    plan.accept.assign(m, ByteSet{});
    plan.pairs.assign(m, {});
    // Walking the target by characters: a match starts on a character start of the text, so the text's
    // characters line up with the target's, a lead byte with a lead byte.
    for (std::size_t j = 0; j < m;) {
        if (!IsDBCSLeadByte(u[j])) {
            for (int b = 0; b < 256; ++b)
                if (!IsDBCSLeadByte(static_cast<uchar>(b)) && folds.single[b] == u[j])
                    Accept(plan, j, static_cast<uchar>(b));
            ++j;
            continue;
        }
        if (j + 1 == m) return false;  // ends in a lone lead byte: the match may end inside a character
        const auto want = static_cast<std::uint16_t>(u[j] << 8 | u[j + 1]);
        for (int lead = 0; lead < 256; ++lead) {
            if (!IsDBCSLeadByte(static_cast<uchar>(lead))) continue;
            for (int trail = 0; trail < 256; ++trail) {
                if (folds.UpperPair(static_cast<uchar>(lead), static_cast<uchar>(trail)) != want) continue;
                Accept(plan, j, static_cast<uchar>(lead));
                Accept(plan, j + 1, static_cast<uchar>(trail));
                plan.pairs[j].push_back(static_cast<std::uint16_t>(lead << 8 | trail));
            }
        }
        j += 2;
    }

    // A character with one text form is decided by its bytes on their own; one with several (a letter
    // in both cases, a numeral with two codes) needs its pairs looked at.
    for (const auto& forms : plan.pairs) plan.pairsDecide = plan.pairsDecide || forms.size() > 1;
    plan.shortDecided = plan.pairs[0].empty() || Count(plan.accept[0]) == 1;
    return true;
}

// A UTF-8 target of well-formed characters: each character folds alone, from at most two text forms of
// its own length (Utf8UnfoldChar). Its first byte begins a character wherever it stands, and a match
// that begins there ends on a character end, so the text's character starts need no settling. A
// target holding an invalid byte is declined.
bool PlanUtf8(std::string_view target, Plan& plan) {
    plan.utf8 = true;
    plan.folded = Utf8CaseFold(target);
    const std::string& upper = plan.folded;
    const auto* u = reinterpret_cast<const uchar*>(upper.data());
    const std::size_t m = upper.size();
    plan.m = m;
    plan.accept.assign(m, ByteSet{});
    plan.pairs.assign(m, {});
    for (std::size_t j = 0; j < m;) {
        const std::size_t n = Utf8CharLengthAt(upper, j);
        if (n == 1 && u[j] >= 0x80) return false;
        uchar other[4];
        const bool unfolds = Utf8UnfoldChar(u + j, n, other);
        int differ = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Accept(plan, j + i, u[j + i]);
            if (unfolds) Accept(plan, j + i, other[i]);
            differ += unfolds && other[i] != u[j + i];
        }
        // Forms that differ in one byte are told apart by that byte; two bytes could mix the forms.
        plan.foldsDecide = plan.foldsDecide || differ > 1;
        j += n;
    }
    plan.shortDecided = !plan.foldsDecide;
    return true;
}

bool MakePlan(std::string_view text, std::string_view target, TextEncoding encoding, Plan& plan) {
    if (!(encoding == TextEncoding::Utf8 ? PlanUtf8(target, plan) : PlanCp932(target, plan))) return false;
    const std::string& upper = plan.folded;
    const std::size_t m = plan.m;

    // The searched bytes: the two positions whose values the samples of the text hold least often.
    std::array<std::size_t, 256> freq;
    freq.fill(1);
    constexpr std::size_t kSample = 2048;
    const auto* t = reinterpret_cast<const uchar*>(text.data());
    for (const std::size_t at :
         {std::size_t{0}, text.size() / 2, text.size() > kSample ? text.size() - kSample : 0})
        for (std::size_t i = at; i < std::min(text.size(), at + kSample); ++i) ++freq[t[i]];
    std::vector<std::pair<std::size_t, std::size_t>> ranked;  // cost, position
    for (std::size_t j = 0; j < m; ++j) {
        if (Count(plan.accept[j]) > kMaxValues) continue;
        std::size_t cost = 0;
        for (int b = 0; b < 256; ++b)
            if (Has(plan.accept[j], static_cast<uchar>(b))) cost += freq[b];
        ranked.emplace_back(cost, j);
    }
    if (ranked.empty()) return false;
    std::sort(ranked.begin(), ranked.end());
    plan.k1 = ranked[0].second;
    plan.k2 = ranked.size() > 1 ? ranked[1].second : plan.k1;
    auto fill = [&](std::size_t k, uchar* values, uchar& orBit) {
        int n = 0;
        for (int b = 0; b < 256; ++b)
            if (Has(plan.accept[k], static_cast<uchar>(b))) values[n++] = static_cast<uchar>(b);
        if (n == 2 && __builtin_popcount(values[0] ^ values[1]) == 1) {
            orBit = values[0] ^ values[1];
            values[0] |= orBit;
            n = 1;
        }
        for (int i = n; i < kMaxValues; ++i) values[i] = values[0];
        return n;
    };
    plan.values = std::max(fill(plan.k1, plan.v1, plan.or1), fill(plan.k2, plan.v2, plan.or2));
    // The searched bytes alone decide a match for one or two one-byte characters, and for a double-byte
    // character that only one lead byte can make.
    plan.searchDecides = (m == 1 || (m == 2 && plan.k1 != plan.k2)) && plan.shortDecided;
    // More than one candidate in 400 bytes or so makes the branches on candidates cost more than
    // settling every block.
    std::size_t candidates = 0, tried = 0;
    const std::size_t reach = std::max(plan.k1, plan.k2);
    for (const std::size_t at :
         {std::size_t{0}, text.size() / 2, text.size() > kSample ? text.size() - kSample : 0})
        for (std::size_t i = at; i + reach < std::min(text.size(), at + kSample); ++i, ++tried)
            candidates +=
                Has(plan.accept[plan.k1], t[i + plan.k1]) && Has(plan.accept[plan.k2], t[i + plan.k2]);
    plan.dense = candidates * 400 > tried;
    plan.borderFree = true;
    for (std::size_t d = 1; d < m && plan.borderFree; ++d)
        plan.borderFree = upper.compare(d, m - d, upper, 0, m - d) != 0;
    return true;
}

// Where the pass stands: the next block, the shift of the output against the text, the end of the
// last match, and the last place whose character state is known.
struct State {
    std::size_t x = 0;
    std::ptrdiff_t delta = 0;  // output index minus text index, for the bytes after the last match
    std::size_t lastEnd = 0;
    std::size_t known = 0;    // a place of the text ...
    bool knownTrail = false;  // ... and whether it is a trail byte
    std::size_t count = 0;
    bool done = false;
};

// A match in UTF-8: the text's characters there, folded, are the target. Within the target's bytes the
// text is cut into characters as it is in the whole text: a character that would run past them has a
// lead byte the target's character there does not have.
bool FoldsToTarget(const uchar* t, std::size_t p, const Plan& plan) noexcept {
    const std::string_view there(reinterpret_cast<const char*>(t + p), plan.m);
    for (std::size_t j = 0; j < plan.m;) {
        const std::size_t n = Utf8CharLengthAt(there, j);
        uchar folded[4];
        Utf8FoldChar(t + p + j, n, folded);
        if (std::memcmp(folded, plan.folded.data() + j, n) != 0) return false;
        j += n;
    }
    return true;
}

inline bool Matches(const uchar* t, std::size_t p, const Plan& plan) noexcept {
    for (std::size_t j = 0; j < plan.m; ++j)
        if (!Has(plan.accept[j], t[p + j])) return false;
    if (plan.foldsDecide) return FoldsToTarget(t, p, plan);
    if (!plan.pairsDecide) return true;  // each byte on its own decides
    for (std::size_t j = 0; j < plan.m; ++j) {
        if (plan.pairs[j].empty()) continue;
        const auto code = static_cast<std::uint16_t>(t[p + j] << 8 | t[p + j + 1]);
        if (std::find(plan.pairs[j].begin(), plan.pairs[j].end(), code) == plan.pairs[j].end()) return false;
        ++j;
    }
    return true;
}

// Whether the byte at x is a trail byte: the run of lead-byte values before it counted back to the
// nearest byte that is not one, or to the known place. Never counts back past the known place, which
// then moves to x, so the counting stays linear over a whole pass.
bool TrailAt(const uchar* t, std::size_t x, State& s) noexcept {
    if (s.known == x) return s.knownTrail;
    std::size_t i = x;
    while (i > s.known && IsDBCSLeadByte(t[i - 1])) --i;
    const std::size_t run = x - i;
    const bool trail = (i > s.known || !s.knownTrail) ? (run & 1) != 0 : (run & 1) == 0;
    s.known = x;
    s.knownTrail = trail;
    return trail;
}

// Bit i set when byte i has a lead-byte value.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t LeadValues32(__m256i v) {
    // Flipping bits 5 and 7 turns 0x81-0x9F into 0x21-0x3F and 0xE0-0xFC into 0x40-0x5C: one range of
    // signed bytes, 0x21-0x5C.
    const __m256i s = _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0xA0)));
    const __m256i in = _mm256_and_si256(_mm256_cmpgt_epi8(s, _mm256_set1_epi8(0x20)),
                                        _mm256_cmpgt_epi8(_mm256_set1_epi8(0x5D), s));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(in));
}

__attribute__((target("avx2"), always_inline)) inline std::uint64_t LeadValues(__m256i a, __m256i b) {
    return LeadValues32(a) | std::uint64_t{LeadValues32(b)} << 32;
}

// Whether the byte at p is a character start: the run of lead-byte values before it counted back a
// vector at a time to the nearest byte that is not one, or to the known place. The known place moves
// to p, so that runs are never counted twice.
__attribute__((target("avx2,lzcnt"))) bool StartAt(const uchar* t, std::size_t p, State& s) {
    std::size_t i = p;
    std::size_t run = 0;
    while (i >= s.known + 32) {
        const std::uint32_t r =
            _lzcnt_u32(~LeadValues32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i - 32))));
        run += r;
        if (r < 32) {
            s.known = p;
            s.knownTrail = (run & 1) != 0;
            return !s.knownTrail;
        }
        i -= 32;
    }
    while (i > s.known && IsDBCSLeadByte(t[i - 1])) {
        --i;
        ++run;
    }
    const bool trail = (i > s.known || !s.knownTrail) ? (run & 1) != 0 : (run & 1) == 0;
    s.known = p;
    s.knownTrail = trail;
    return !trail;
}

// The candidates of the block at x that are character starts, given the block's bytes without a
// lead-byte value and the bytes that follow one. A candidate right after a byte without a lead-byte
// value is a start; for the others the run of lead-byte values before them is counted, which is even
// before a start.
__attribute__((target("bmi,bmi2,lzcnt"), always_inline)) inline std::uint64_t CharacterStarts(
    const uchar* t, std::size_t x, std::uint64_t candidates, std::uint64_t others, std::uint64_t afterLead,
    State& s) {
    std::uint64_t starts = candidates & ~afterLead;
    for (std::uint64_t unsure = candidates & afterLead; unsure; unsure &= unsure - 1) {
        const std::uint64_t j = _tzcnt_u64(unsure);
        const std::uint64_t before = _bzhi_u64(others, static_cast<unsigned>(j));
        // The last byte before the candidate without a lead-byte value is at 63 - lzcnt, so the run of
        // lead-byte values after it is j + lzcnt - 64 long. Without one in the block, the bytes before
        // the block decide.
        if (before ? ((j + _lzcnt_u64(before)) & 1) == 0 : StartAt(t, x + j, s))
            starts |= std::uint64_t{1} << j;
    }
    return starts;
}

template <int N>
__attribute__((target("avx2"), always_inline)) inline __m256i AnyOf(__m256i b, const __m256i* v) {
    b = _mm256_or_si256(b, v[kMaxValues]);
    __m256i e = _mm256_cmpeq_epi8(b, v[0]);
    for (int i = 1; i < N; ++i) e = _mm256_or_si256(e, _mm256_cmpeq_epi8(b, v[i]));
    return e;
}

// Copies the bytes after a match into place: 64 of them, more than the rest of the block needs.
__attribute__((target("avx2"), always_inline)) inline void Copy64(char* to, const uchar* from) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), b);
}

// Bit i set when the searched bytes of the target are found for a match at i.
template <int N, bool TwoSearched>
__attribute__((target("avx2"), always_inline)) inline std::uint64_t Candidates(const uchar* at,
                                                                               const Plan& plan,
                                                                               const __m256i* v1,
                                                                               const __m256i* v2) {
    const uchar* at1 = at + plan.k1;
    __m256i lo = AnyOf<N>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at1)), v1);
    __m256i hi = AnyOf<N>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at1 + 32)), v1);
    if constexpr (TwoSearched) {
        const uchar* at2 = at + plan.k2;
        lo = _mm256_and_si256(lo, AnyOf<N>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at2)), v2));
        hi = _mm256_and_si256(hi,
                              AnyOf<N>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at2 + 32)), v2));
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))} << 32;
}

// The values of the searched bytes as vectors, each list followed by the bit it sets first.
__attribute__((target("avx2"), always_inline)) inline void SearchVectors(const Plan& plan, __m256i* v1,
                                                                         __m256i* v2) {
    for (int i = 0; i < kMaxValues; ++i) {
        v1[i] = _mm256_set1_epi8(static_cast<char>(plan.v1[i]));
        v2[i] = _mm256_set1_epi8(static_cast<char>(plan.v2[i]));
    }
    v1[kMaxValues] = _mm256_set1_epi8(static_cast<char>(plan.or1));
    v2[kMaxValues] = _mm256_set1_epi8(static_cast<char>(plan.or2));
}

// The blocks of the text a vector at a time, into `o` (room for `room` bytes). Each block is stored
// at its place in the output as it is read; a match writes the replacement over its place and the
// bytes after it, shifted. Stops early, at a block start or at a match, when the output has no room
// for what comes next; nothing written after that place is needed then. Returns the number of output
// bytes that are settled.
template <int N, bool TwoSearched>
__attribute__((target("avx2,bmi,bmi2,lzcnt"))) std::size_t VectorBlocks(const uchar* t, std::size_t n,
                                                                        const Plan& plan,
                                                                        std::string_view replacement, char* o,
                                                                        std::size_t room, State& s) {
    __m256i v1[kMaxValues + 1], v2[kMaxValues + 1];
    SearchVectors(plan, v1, v2);
    const std::size_t m = plan.m;
    const std::size_t r = replacement.size();
    // A replacement of up to 32 bytes is stored as one vector; the copy after it writes over the rest.
    const bool shortReplacement = r <= 32;
    alignas(32) char padded[32] = {};
    std::memcpy(padded, replacement.data(), std::min<std::size_t>(r, 32));
    const __m256i replacementVector = _mm256_load_si256(reinterpret_cast<const __m256i*>(padded));
    std::size_t x = s.x;
    std::ptrdiff_t delta = s.delta;
    std::size_t lastEnd = s.lastEnd;
    std::size_t count = s.count;
    // Blocks start at x while x < end: the text's end, and the output's room for a block's bytes
    // (each match makes sure of its own room below), which moves with every match.
    const std::size_t textEnd = n >= 2 * kBlock + m ? n - 2 * kBlock - m + 1 : 0;
    auto blocksEnd = [&] {
        const std::ptrdiff_t roomEnd =
            static_cast<std::ptrdiff_t>(room) - delta - static_cast<std::ptrdiff_t>(kBlock) + 1;
        return std::min<std::size_t>(textEnd, roomEnd > 0 ? static_cast<std::size_t>(roomEnd) : 0);
    };
    std::size_t end = blocksEnd();
    while (x < end) {
        // Every load of the block comes before its stores: a load after a store to an address a
        // multiple of 4 KB away waits for the store, and the output often lies so from the text.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + x + 32));
        std::uint64_t cand = Candidates<N, TwoSearched>(t + x, plan, v1, v2);
        if (lastEnd <= x) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x + delta), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x + delta + 32), b);
        }
        if (cand == 0) {
            x += kBlock;
            continue;
        }
        // Candidates inside the last match are none.
        if (lastEnd > x) cand &= lastEnd - x >= kBlock ? 0 : ~std::uint64_t{0} << (lastEnd - x);
        if (cand == 0) {
            x += kBlock;
            continue;
        }
        std::uint64_t starts = cand;
        if (!plan.utf8) {
            const std::uint64_t others = ~LeadValues(a, b);  // bytes without a lead-byte value
            const std::uint64_t afterLead = ~others << 1 | (x > 0 && IsDBCSLeadByte(t[x - 1]) ? 1 : 0);
            if (cand & afterLead) starts = CharacterStarts(t, x, cand, others, afterLead, s);
        }
        while (starts) {
            const auto j = static_cast<std::size_t>(__builtin_ctzll(starts));
            const std::size_t p = x + j;
            if (!plan.searchDecides && !Matches(t, p, plan)) {
                starts &= starts - 1;
                continue;
            }
            if (static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + delta) +
                    std::max<std::size_t>(r, 32) + kBlock >
                room) {
                // No room for this match: the next run starts here, on a character start.
                s.x = p;
                s.delta = delta;
                s.lastEnd = lastEnd;
                s.count = count;
                s.known = p;
                s.knownTrail = false;
                return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + delta);
            }
            if (shortReplacement)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + p + delta), replacementVector);
            else
                std::memcpy(o + p + delta, replacement.data(), r);
            delta += static_cast<std::ptrdiff_t>(r) - static_cast<std::ptrdiff_t>(m);
            lastEnd = p + m;
            Copy64(o + lastEnd + delta, t + lastEnd);
            ++count;
            starts = j + m >= kBlock ? 0 : starts & (~std::uint64_t{0} << (j + m));
            end = blocksEnd();
        }
        x += kBlock;
    }
    // The next run starts where the output is settled: after a match that ran past x, the bytes
    // copied after it are not kept when the output grows.
    s.x = std::max(x, lastEnd);
    s.delta = delta;
    s.lastEnd = lastEnd;
    s.count = count;
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s.x) + delta);
}

// A match of a dense block, or none (`ok` false), without a branch on which: the choices are made
// with arithmetic, since a compiler turns a plain choice into a branch that a dense text mispredicts.
// A replacement as long as its target is laid over the text already stored, with the text after it in
// the same vector; without a match the vector is the text itself, laid over the second half of the
// block (which only the block's own store has written). A replacement of another length is stored
// and the text after it copied to its new place; without a match both go past what is settled. The
// candidate taken, match or not, is cleared from `starts`, and with a match every candidate inside it.
template <bool SameLength>
__attribute__((target("avx2,bmi"), always_inline)) inline void Take(
    const uchar* t, char* o, std::size_t x, std::size_t m, std::ptrdiff_t grow, __m256i replacementVector,
    const __m256i* masks, std::uint64_t j, std::uint64_t ok, std::uint64_t& starts, std::ptrdiff_t& delta,
    std::size_t& lastEnd, std::size_t& count, bool borderFree) {
    const std::uint64_t none = ok - 1;  // all ones without a match
    std::size_t p;
    if constexpr (SameLength) {
        p = x + (j - ((j - 32) & none));  // x + 32 without a match
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p));
        const __m256i mask = _mm256_load_si256(masks + ok);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + p + delta),
                            _mm256_blendv_epi8(text, replacementVector, mask));
    } else {
        const std::size_t q = std::max(x + kBlock, lastEnd);
        p = (x + j) ^ (((x + j) ^ q) & none);  // q without a match
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + p + delta), replacementVector);
        delta += static_cast<std::ptrdiff_t>(static_cast<std::uint64_t>(grow) & ~none);
        const std::size_t e = p + (m & ~none);
        Copy64(o + e + delta, t + e);
    }
    lastEnd += (p + m - lastEnd) & ~none;
    count += ok;
    if (borderFree) {  // no other candidate inside a match is a match
        starts &= starts - 1;
        return;
    }
    // Clears the bits up to k: (2 << (k - 1)) - 1 has the k low bits set, all of them for k = 64.
    const std::uint64_t k = std::min<std::uint64_t>(j + 1 + ((m - 1) & ~none), kBlock);
    starts &= ~((std::uint64_t{2} << (k - 1)) - 1);
}

// The same for a text where candidates are frequent, a target that the searched bytes decide and a
// replacement of up to 32 bytes. The first candidate of a block is taken without a branch that depends
// on the text, so that a dense text costs few mispredicted branches. Stops early when the output might have
// no room for what comes next, at a place whose output is settled.
template <int N, bool TwoSearched, bool SameLength>
__attribute__((target("avx2,bmi,bmi2,lzcnt"))) std::size_t DenseBlocks(const uchar* t, std::size_t n,
                                                                       const Plan& plan,
                                                                       std::string_view replacement, char* o,
                                                                       std::size_t room, State& s) {
    __m256i v1[kMaxValues + 1], v2[kMaxValues + 1];
    SearchVectors(plan, v1, v2);
    const std::size_t m = plan.m;
    const std::size_t r = replacement.size();
    const std::ptrdiff_t grow = static_cast<std::ptrdiff_t>(r) - static_cast<std::ptrdiff_t>(m);
    alignas(32) char padded[32] = {};
    std::memcpy(padded, replacement.data(), r);
    const __m256i replacementVector = _mm256_load_si256(reinterpret_cast<const __m256i*>(padded));
    // The bytes of a vector that a match replaces, or none.
    alignas(32) char maskBytes[64] = {};
    std::memset(maskBytes + 32, -1, r);
    const auto* masks = reinterpret_cast<const __m256i*>(maskBytes);
    // Output written past a block's start: its bytes and, for each match, the replacement with the copy
    // after it (which may begin past the block, after a match that ran into it).
    const std::size_t blockRoom = 3 * kBlock + m;
    const std::size_t matchRoom = r + 32 + kBlock;
    auto settledAt = [&](std::size_t at, std::ptrdiff_t d) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + d);
    };
    const bool borderFree = plan.borderFree;
    const bool cp932 = !plan.utf8;
    std::size_t x = s.x;
    std::ptrdiff_t delta = s.delta;
    std::size_t lastEnd = s.lastEnd;
    std::size_t count = s.count;
    std::size_t stopAt = 0;  // where the next run starts, when it stops inside a block
    // Whether the byte before the block has a lead-byte value.
    std::uint64_t prevLead = cp932 && x > 0 && IsDBCSLeadByte(t[x - 1]) ? 1 : 0;
    while (x + 2 * kBlock + m <= n) {
        if (settledAt(x, delta) + blockRoom + matchRoom > room) break;
        // Every load of the block comes before its stores (see above).
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + x + 32));
        std::uint64_t starts = Candidates<N, TwoSearched>(t + x, plan, v1, v2);
        const std::size_t relay = lastEnd > x ? lastEnd - m : x;
        const __m256i relayText = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + relay));
        if (SameLength || lastEnd <= x) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x + delta), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x + delta + 32), b);
        }
        if (SameLength && lastEnd > x) {
            // The block's bytes went over the end of a replacement laid before it: lay it again.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + relay + delta),
                                _mm256_blendv_epi8(relayText, replacementVector, masks[1]));
        }
        if (!borderFree && lastEnd > x) {
            const std::size_t inside = lastEnd - x;
            starts &= inside >= kBlock ? 0 : ~std::uint64_t{0} << inside;
        }
        if (cp932) {
            const std::uint64_t others = ~LeadValues(a, b);  // bytes without a lead-byte value
            const std::uint64_t afterLead = ~others << 1 | prevLead;
            prevLead = ~others >> 63;
            if (starts & afterLead) starts = CharacterStarts(t, x, starts, others, afterLead, s);
        }
        {
            // The first start, taken without a branch on whether there is one. The empty statement
            // hides from the compiler that `ok` follows from j, which it would turn into a branch.
            const std::uint64_t j = _tzcnt_u64(starts);  // 64 without a start
            std::uint64_t ok = (j >> 6) ^ 1;
            asm("" : "+r"(ok));
            Take<SameLength>(t, o, x, m, grow, replacementVector, masks, j, ok, starts, delta, lastEnd, count,
                             borderFree);
        }
        while (starts) {  // more starts in the block
            const auto j = static_cast<std::uint64_t>(__builtin_ctzll(starts));
            const std::size_t p = x + j;
            if (settledAt(p, delta) + matchRoom > room) {
                stopAt = p;
                break;
            }
            Take<SameLength>(t, o, x, m, grow, replacementVector, masks, j, 1, starts, delta, lastEnd, count,
                             borderFree);
        }
        if (stopAt) break;
        x += kBlock;
    }
    // The next run starts at a place whose output is settled and whose character state is known.
    s.x = stopAt ? stopAt : std::max(x, lastEnd);
    if (stopAt || lastEnd > x) {
        s.known = s.x;
        s.knownTrail = false;
    }
    s.delta = delta;
    s.lastEnd = lastEnd;
    s.count = count;
    return settledAt(s.x, delta);
}

// The dense pass with 64-byte vectors for a target of one or two bytes that the searched bytes decide,
// no two of whose matches can overlap, and a replacement as long as it: the matches of a block are a
// mask, and the block is stored with the replacement's bytes blended in at the matches, so that the
// number of matches costs nothing but the search.
template <int N, bool TwoSearched>
__attribute__((target("avx512f,avx512bw,avx512vl,bmi,bmi2,lzcnt,popcnt"))) std::size_t DenseBlendBlocks512(
    const uchar* t, std::size_t n, const Plan& plan, std::string_view replacement, char* o, std::size_t room,
    State& s) {
    __m512i v1[N], v2[N];
    for (int i = 0; i < N; ++i) {
        v1[i] = _mm512_set1_epi8(static_cast<char>(plan.v1[i]));
        v2[i] = _mm512_set1_epi8(static_cast<char>(plan.v2[i]));
    }
    const __m512i or1 = _mm512_set1_epi8(static_cast<char>(plan.or1));
    const __m512i or2 = _mm512_set1_epi8(static_cast<char>(plan.or2));
    const __m512i flip = _mm512_set1_epi8(0x20);
    const __m512i leadFirst = _mm512_set1_epi8(static_cast<char>(0xA1));
    const __m512i leadSpan = _mm512_set1_epi8(0x3B);
    const std::size_t m = plan.m;  // 1 or 2
    const __m512i first = _mm512_set1_epi8(replacement[0]);
    const __m512i second = _mm512_set1_epi8(replacement[m - 1]);
    std::size_t x = s.x;
    const std::ptrdiff_t delta = s.delta;
    std::size_t lastEnd = s.lastEnd;
    std::size_t count = s.count;
    auto any = [](__m512i b, const __m512i* v) __attribute__((always_inline, target("avx512f,avx512bw"))) {
        __mmask64 e = _mm512_cmpeq_epi8_mask(b, v[0]);
        for (int i = 1; i < N; ++i) e |= _mm512_cmpeq_epi8_mask(b, v[i]);
        return e;
    };
    // Whether the byte before the block has a lead-byte value, and whether a match begins on it.
    const bool cp932 = !plan.utf8;
    std::uint64_t prevLead = cp932 && x > 0 && IsDBCSLeadByte(t[x - 1]) ? 1 : 0;
    std::uint64_t prevMatch = lastEnd > x ? 1 : 0;
    // The output stays as far from the text as at the start, so its room is one more bound on x.
    // Blocks start at x while x < end.
    std::size_t end = n >= 2 * kBlock + m ? n - 2 * kBlock - m + 1 : 0;
    const std::ptrdiff_t roomEnd =
        static_cast<std::ptrdiff_t>(room) - delta - 2 * static_cast<std::ptrdiff_t>(kBlock) + 1;
    end = std::min<std::size_t>(end, roomEnd > 0 ? static_cast<std::size_t>(roomEnd) : 0);
    while (x < end) {
        const __m512i v = _mm512_loadu_si512(t + x);
        std::uint64_t starts = any(_mm512_or_si512(_mm512_loadu_si512(t + x + plan.k1), or1), v1);
        if constexpr (TwoSearched)
            starts &= any(_mm512_or_si512(_mm512_loadu_si512(t + x + plan.k2), or2), v2);
        if (cp932) {
            // Flipping bit 5 turns the lead-byte values 0x81-0x9F and 0xE0-0xFC into one range, 0xA1-0xDC.
            const std::uint64_t others = ~static_cast<std::uint64_t>(
                _mm512_cmple_epu8_mask(_mm512_sub_epi8(_mm512_xor_si512(v, flip), leadFirst), leadSpan));
            const std::uint64_t afterLead = ~others << 1 | prevLead;
            prevLead = ~others >> 63;
            if (starts & afterLead) starts = CharacterStarts(t, x, starts, others, afterLead, s);
        }
        count += static_cast<std::size_t>(_mm_popcnt_u64(starts));
        __m512i out = _mm512_mask_blend_epi8(starts, v, first);
        if (m == 2) out = _mm512_mask_blend_epi8(starts << 1 | prevMatch, out, second);
        _mm512_storeu_si512(o + x + delta, out);
        prevMatch = starts >> 63;
        x += kBlock;
    }
    // Block x has not been written: the next run starts there, or after a match that ran into it,
    // whose last byte is written here. (No match can run further.)
    if (prevMatch && m == 2) lastEnd = x + 1;
    s.x = std::max(x, lastEnd);
    if (lastEnd > x) {
        o[static_cast<std::ptrdiff_t>(x) + delta] = replacement[m - 1];
        s.known = s.x;
        s.knownTrail = false;
    }
    s.lastEnd = lastEnd;
    s.count = count;
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s.x) + delta);
}

using BlockPass = std::size_t (*)(const uchar*, std::size_t, const Plan&, std::string_view, char*,
                                  std::size_t, State&);

template <template <int, bool> class Kernel>
BlockPass ChooseOf(const Plan& plan) {
    const bool two = plan.k1 != plan.k2;
    switch (plan.values) {
        case 1:
            return two ? Kernel<1, true>::Run : Kernel<1, false>::Run;
        case 2:
            return two ? Kernel<2, true>::Run : Kernel<2, false>::Run;
        case 3:
            return two ? Kernel<3, true>::Run : Kernel<3, false>::Run;
        default:
            return two ? Kernel<4, true>::Run : Kernel<4, false>::Run;
    }
}

template <int N, bool Two>
struct Sparse {
    static constexpr BlockPass Run = VectorBlocks<N, Two>;
};
template <int N, bool Two>
struct Dense {
    static constexpr BlockPass Run = DenseBlocks<N, Two, false>;
};
template <int N, bool Two>
struct DenseBlend512 {
    static constexpr BlockPass Run = DenseBlendBlocks512<N, Two>;
};
template <int N, bool Two>
struct DenseSameLength {
    static constexpr BlockPass Run = DenseBlocks<N, Two, true>;
};

BlockPass ChooseBlockPass(const Plan& plan, std::size_t replacementSize) {
    if (plan.searchDecides && replacementSize <= 32 && plan.dense) {
        if (replacementSize != plan.m) return ChooseOf<Dense>(plan);
        // Two bytes of a target whose matches can overlap ("aa") are taken match by match.
        if (VectorLevel() < 2 || !plan.borderFree) return ChooseOf<DenseSameLength>(plan);
        return ChooseOf<DenseBlend512>(plan);
    }
    return ChooseOf<Sparse>(plan);
}

// The last bytes, one character at a time. Returns the output's length, or 0 with `s.done` false
// when the output has no room for the worst case.
std::size_t LastBytes(const uchar* t, std::size_t n, const Plan& plan, std::string_view replacement, char* o,
                      std::size_t room, State& s) {
    const std::size_t m = plan.m;
    const std::size_t r = replacement.size();
    const std::size_t from = std::max(s.x, s.lastEnd);
    auto out = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(from) + s.delta);
    if (out + (n - from) + ((n - from) / m + 1) * r > room) return out;
    // In UTF-8 a match begins only on a byte that begins a character (the target's first byte is one).
    std::size_t i = from + (!plan.utf8 && TrailAt(t, from, s) ? 1 : 0);
    std::size_t copied = from;
    while (i + m <= n) {
        if (Matches(t, i, plan)) {
            std::memcpy(o + out, t + copied, i - copied);
            out += i - copied;
            std::memcpy(o + out, replacement.data(), r);
            out += r;
            ++s.count;
            i += m;
            copied = i;
            continue;
        }
        i += !plan.utf8 && IsDBCSLeadByte(t[i]) ? 2 : 1;
    }
    std::memcpy(o + out, t + copied, n - copied);
    out += n - copied;
    s.done = true;
    return out;
}

// The widest vectors the processor has: 0 none the pass uses, 1 32 bytes, 2 64 bytes with byte masks.
int CpuVectorLevel() {
    static const int level = [] {
        // Leading-zero counting is not among the names every compiler's feature test knows: asked
        // of the processor directly (extended leaf 0x80000001, ECX bit 5).
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool lzcnt = __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 5)) != 0;
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi") ||
            !__builtin_cpu_supports("bmi2") || !lzcnt)
            return 0;
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                       __builtin_cpu_supports("avx512vl")
                   ? 2
                   : 1;
    }();
    return level;
}

int gVectorLimit = 2;

int VectorLevel() {
    return std::min(CpuVectorLevel(), gVectorLimit);
}

}  // namespace

bool ReplaceAll(std::string_view text, std::string_view target, std::string_view replacement,
                std::string& out, std::size_t& count, TextEncoding encoding) {
    if (target.empty() || VectorLevel() == 0) return false;
    Plan plan;
    if (!MakePlan(text, target, encoding, plan)) return false;
    const auto* t = reinterpret_cast<const uchar*>(text.data());
    const std::size_t n = text.size();
    const std::size_t m = plan.m;
    const std::size_t r = replacement.size();
    const BlockPass blocks = ChooseBlockPass(plan, r);

    State s;
    s.delta = static_cast<std::ptrdiff_t>(out.size());
    // Room for the text, with some growth when replacements are longer than the target; what is not
    // written costs only address space. More is taken when the growth goes past it.
    const std::size_t slack = 2 * kBlock + r + 32 + 256;
    std::size_t want = out.size() + n + (r > m ? n / 4 + 65536 : 0) + slack;
    for (;;) {
        auto run = [&](char* o, std::size_t room) {
            std::size_t settled = blocks(t, n, plan, replacement, o, room, s);
            if (s.x + 2 * kBlock + m > n) settled = LastBytes(t, n, plan, replacement, o, room, s);
            return settled;
        };
#if defined(__cpp_lib_string_resize_and_overwrite)
        out.resize_and_overwrite(want, run);
#else
        out.resize(want);
        out.resize(run(out.data(), want));
#endif
        if (s.done) break;
        want = std::max(want + want / 2, want + slack + (n - std::max(s.x, s.lastEnd)) * 2);
    }
    count = s.count;
    return true;
}

void LimitVectors(int level) {
    gVectorLimit = level;
}

int AvailableVectors() {
    return CpuVectorLevel();
}

int UsableVectors() {
    return VectorLevel();
}

#else

// No vector kernels for this processor: every call takes the general pass.
bool ReplaceAll(std::string_view, std::string_view, std::string_view, std::string&, std::size_t&,
                TextEncoding) {
    return false;
}

void LimitVectors(int) {}

int AvailableVectors() {
    return 0;
}

int UsableVectors() {
    return 0;
}

#endif

}  // namespace fastreplace

}  // namespace kotobane
