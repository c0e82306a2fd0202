#include "rewrite/FastReplace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "textutil/CodePage.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KOTOBANE_FAST_REPLACE 1
#endif

namespace fastreplace {

#ifdef KOTOBANE_FAST_REPLACE
namespace {

using uchar = unsigned char;
using ByteSet = std::array<std::uint64_t, 4>;

constexpr std::size_t kBlock = 64;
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

// Upper-casing character by character, and whether it keeps the shape of every character: a lead
// byte stays a lead byte, a one-byte character stays a one-byte character. The pass relies on that to
// settle character starts on the text as it stands instead of on an upper-cased copy. (A few
// characters change their lead byte too: the small roman numerals of the IBM rows become the capital
// ones of the NEC row.)
struct Folding {
    std::array<uchar, 256> single{};
    bool keepsShape = true;

    Folding() {
        for (int b = 0; b < 256; ++b) {
            char c = static_cast<char>(b);
            CharUpperBuff(&c, 1);
            single[b] = static_cast<uchar>(c);
            const bool lead = IsDBCSLeadByte(static_cast<uchar>(b));
            if (IsDBCSLeadByte(single[b]) != lead) keepsShape = false;
            if (!lead) continue;
            for (int trail = 0; trail < 256 && keepsShape; ++trail) {
                char two[2] = {static_cast<char>(b), static_cast<char>(trail)};
                CharUpperBuff(two, 2);
                if (!IsDBCSLeadByte(static_cast<uchar>(two[0]))) keepsShape = false;
            }
        }
    }

    static std::uint16_t UpperPair(uchar lead, uchar trail) noexcept {
        char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        CharUpperBuff(two, 2);
        return static_cast<std::uint16_t>(static_cast<uchar>(two[0]) << 8 | static_cast<uchar>(two[1]));
    }
};

const Folding& Folds() {
    static const Folding folding;
    return folding;
}

// What the pass needs to know of a target: for each of its bytes the text bytes that may match it
// there, for each of its double-byte characters the text characters that match it, and the two bytes
// looked for in the search.
struct Plan {
    std::size_t m = 0;
    std::vector<ByteSet> accept;
    std::vector<std::vector<std::uint16_t>> pairs;  // at the lead byte of each double-byte character
    std::size_t k1 = 0, k2 = 0;
    int values = 1;  // per searched byte, the shorter list padded with its first value
    uchar v1[kMaxValues]{}, v2[kMaxValues]{};
    bool searchDecides = false;  // the two searched bytes are the whole target
};

bool MakePlan(std::string_view text, std::string_view target, Plan& plan) {
    const Folding& folds = Folds();
    if (!folds.keepsShape) return false;
    std::string upper(target);
    CharUpperBuff(upper.data(), upper.size());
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
                    plan.accept[j][b >> 6] |= std::uint64_t{1} << (b & 63);
            ++j;
            continue;
        }
        if (j + 1 == m) return false;  // ends in a lone lead byte: the match may end inside a character
        const auto want = static_cast<std::uint16_t>(u[j] << 8 | u[j + 1]);
        for (int lead = 0; lead < 256; ++lead) {
            if (!IsDBCSLeadByte(static_cast<uchar>(lead))) continue;
            for (int trail = 0; trail < 256; ++trail) {
                if (Folding::UpperPair(static_cast<uchar>(lead), static_cast<uchar>(trail)) != want) continue;
                plan.accept[j][lead >> 6] |= std::uint64_t{1} << (lead & 63);
                plan.accept[j + 1][trail >> 6] |= std::uint64_t{1} << (trail & 63);
                plan.pairs[j].push_back(static_cast<std::uint16_t>(lead << 8 | trail));
            }
        }
        j += 2;
    }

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
    auto fill = [&](std::size_t k, uchar* values) {
        int n = 0;
        for (int b = 0; b < 256; ++b)
            if (Has(plan.accept[k], static_cast<uchar>(b))) values[n++] = static_cast<uchar>(b);
        for (int i = n; i < kMaxValues; ++i) values[i] = values[0];
        return n;
    };
    plan.values = std::max(fill(plan.k1, plan.v1), fill(plan.k2, plan.v2));
    // The searched bytes alone decide a match for one or two one-byte characters, and for a double-byte
    // character that only one lead byte can make.
    plan.searchDecides =
        (m == 1 || (m == 2 && plan.k1 != plan.k2)) && (plan.pairs[0].empty() || Count(plan.accept[0]) == 1);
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

bool Matches(const uchar* t, std::size_t p, const Plan& plan) noexcept {
    for (std::size_t j = 0; j < plan.m; ++j)
        if (!Has(plan.accept[j], t[p + j])) return false;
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
    // As signed bytes after flipping the top bit, 0x81-0x9F become 1-31 and 0xE0-0xFC become 96-124.
    const __m256i s = _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
    const __m256i low = _mm256_and_si256(_mm256_cmpgt_epi8(s, _mm256_setzero_si256()),
                                         _mm256_cmpgt_epi8(_mm256_set1_epi8(32), s));
    const __m256i high = _mm256_and_si256(_mm256_cmpgt_epi8(s, _mm256_set1_epi8(95)),
                                          _mm256_cmpgt_epi8(_mm256_set1_epi8(125), s));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(low, high)));
}

__attribute__((target("avx2"), always_inline)) inline std::uint64_t LeadValues(__m256i a, __m256i b) {
    return LeadValues32(a) | std::uint64_t{LeadValues32(b)} << 32;
}

template <int N>
__attribute__((target("avx2"), always_inline)) inline __m256i AnyOf(__m256i b, const __m256i* v) {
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

// The blocks of the text a vector at a time, into `o` (room for `room` bytes). Each block is stored
// at its place in the output as it is read; a match writes the replacement over its place and the
// bytes after it, shifted. Stops early, at a block start or at a match, when the output has no room
// for what comes next; nothing written after that place is needed then. Returns the number of output
// bytes that are settled.
template <int N, bool TwoSearched>
__attribute__((target("avx2"))) std::size_t VectorBlocks(const uchar* t, std::size_t n, const Plan& plan,
                                                         std::string_view replacement, char* o,
                                                         std::size_t room, State& s) {
    __m256i v1[N], v2[N];
    for (int i = 0; i < N; ++i) {
        v1[i] = _mm256_set1_epi8(static_cast<char>(plan.v1[i]));
        v2[i] = _mm256_set1_epi8(static_cast<char>(plan.v2[i]));
    }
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
    while (x + 2 * kBlock + m <= n) {
        // Room for the block's bytes; each match makes sure of its own room below.
        if (lastEnd <= x && static_cast<std::size_t>(static_cast<std::ptrdiff_t>(x) + delta) + kBlock > room)
            break;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + x + 32));
        if (lastEnd <= x) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x + delta), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x + delta + 32), b);
        }
        std::uint64_t cand;
        {
            const uchar* at = t + x + plan.k1;
            __m256i lo = AnyOf<N>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), v1);
            __m256i hi = AnyOf<N>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)), v1);
            if constexpr (TwoSearched) {
                const uchar* at2 = t + x + plan.k2;
                lo = _mm256_and_si256(
                    lo, AnyOf<N>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at2)), v2));
                hi = _mm256_and_si256(
                    hi, AnyOf<N>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at2 + 32)), v2));
            }
            cand = static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
                   std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))} << 32;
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
        s.x = x;
        bool carryOut = false;
        const std::uint64_t trail = TrailBits(LeadValues(a, b), TrailAt(t, x, s), carryOut);
        std::uint64_t starts = cand & ~trail;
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
        }
        // A match ends on a character start, so the block's character starts hold after it too.
        s.known = x + kBlock;
        s.knownTrail = carryOut;
        x += kBlock;
    }
    s.x = x;
    s.delta = delta;
    s.lastEnd = lastEnd;
    s.count = count;
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(std::max(x, lastEnd)) + delta);
}

using BlockPass = std::size_t (*)(const uchar*, std::size_t, const Plan&, std::string_view, char*,
                                  std::size_t, State&);

BlockPass ChooseBlockPass(const Plan& plan) {
    const bool two = plan.k1 != plan.k2;
    switch (plan.values) {
        case 1:
            return two ? VectorBlocks<1, true> : VectorBlocks<1, false>;
        case 2:
            return two ? VectorBlocks<2, true> : VectorBlocks<2, false>;
        case 3:
            return two ? VectorBlocks<3, true> : VectorBlocks<3, false>;
        default:
            return two ? VectorBlocks<4, true> : VectorBlocks<4, false>;
    }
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
    std::size_t i = from + (TrailAt(t, from, s) ? 1 : 0);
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
        i += IsDBCSLeadByte(t[i]) ? 2 : 1;
    }
    std::memcpy(o + out, t + copied, n - copied);
    out += n - copied;
    s.done = true;
    return out;
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

}  // namespace

bool ReplaceAll(std::string_view text, std::string_view target, std::string_view replacement,
                std::string& out, std::size_t& count) {
    if (target.empty() || !HaveAvx2()) return false;
    Plan plan;
    if (!MakePlan(text, target, plan)) return false;
    const auto* t = reinterpret_cast<const uchar*>(text.data());
    const std::size_t n = text.size();
    const std::size_t m = plan.m;
    const std::size_t r = replacement.size();
    const BlockPass blocks = ChooseBlockPass(plan);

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

#else

bool ReplaceAll(std::string_view, std::string_view, std::string_view, std::string&, std::size_t&) {
    return false;
}

#endif

}  // namespace fastreplace
