#include "rewrite/StreamRewrite.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstring>
#include <limits>

#include "rewrite/FastReplace.h"
#include "rewrite/PairInteractions.h"
#include "rewrite/Utf8Rewrite.h"
#include "textutil/CodePage.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KOTOBANE_HAVE_AVX2_PATH 1
#endif

namespace kotobane {

namespace {

using uchar = unsigned char;
// Room kept in front of a piece in a work buffer, for the bytes the next stage kept back.
constexpr std::size_t kHeadroom = 256;
// Where a piece of input stands, besides the two work buffers.
constexpr int kOutside = -1;  // in the caller's bytes
constexpr int kCarry = -2;    // in what the stage itself kept
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// Unmatched bytes are copied out at least this often, while they are still in the cache.
constexpr std::size_t kFlushBlock = 16 * 1024;
// Most candidate bytes a search anchor may stand for (the widest preimage of an upper-cased byte).
constexpr int kMaxAnchorValues = 6;
// Most values an anchor may take only after a lead byte, and most lead bytes they may follow.
constexpr int kMaxTrailValues = 4;

// The case folding of single characters, the table CaseFoldBuff itself folds by, so that a stage folds
// exactly as the folding of a whole text does, and the preimages of every folded byte value. (The
// folding is the upper-casing with the codes of one Roman numeral taken as one character; "upper"
// below means folded so.)
struct FoldTables {
    const CaseFoldTable& folding = CaseFolds();
    const std::array<uchar, 256>& single = folding.Single;  // a one-byte character folded
    // Upper-cased byte -> every text byte that can become it, in any position of a character.
    std::array<std::array<std::uint64_t, 4>, 256> preimage{};
    // Upper-cased byte -> every byte that, standing at a character start, can become it.
    std::array<std::array<std::uint64_t, 4>, 256> startPreimage{};
    // The same as `preimage` and `startPreimage`, listed.
    std::array<std::vector<uchar>, 256> preimageList, startPreimageList;
    // Every double-byte character that folds to another one, as (folded << 16 | character), sorted.
    std::vector<std::uint32_t> foldedFrom;

    FoldTables() {
        for (int b = 0; b < 256; ++b) {
            Add(single[b], static_cast<uchar>(b));
            AddStart(single[b], static_cast<uchar>(b));
        }
        for (int lead = 0; lead < 256; ++lead) {
            if (!IsDBCSLeadByte(static_cast<uchar>(lead))) continue;
            for (int trail = 0; trail < 256; ++trail) {
                const std::uint16_t to = FoldPair(static_cast<uchar>(lead), static_cast<uchar>(trail));
                if (to != (lead << 8 | trail))
                    foldedFrom.push_back(static_cast<std::uint32_t>(to) << 16 |
                                         static_cast<std::uint32_t>(lead << 8 | trail));
                Add(static_cast<uchar>(to >> 8), static_cast<uchar>(lead));
                AddStart(static_cast<uchar>(to >> 8), static_cast<uchar>(lead));
                Add(static_cast<uchar>(to & 0xFF), static_cast<uchar>(trail));
            }
        }
        for (int upper = 0; upper < 256; ++upper)
            for (int b = 0; b < 256; ++b) {
                if (CanBecome(static_cast<uchar>(b), static_cast<uchar>(upper)))
                    preimageList[upper].push_back(static_cast<uchar>(b));
                if ((startPreimage[upper][b >> 6] >> (b & 63)) & 1)
                    startPreimageList[upper].push_back(static_cast<uchar>(b));
            }
        std::sort(foldedFrom.begin(), foldedFrom.end());
    }

    void Add(uchar upper, uchar from) { preimage[upper][from >> 6] |= std::uint64_t{1} << (from & 63); }
    void AddStart(uchar upper, uchar from) {
        startPreimage[upper][from >> 6] |= std::uint64_t{1} << (from & 63);
    }

    std::uint16_t FoldPair(uchar lead, uchar trail) const noexcept { return folding.FoldPair(lead, trail); }
    // The upper-cased value of a trail byte, given the lead byte before it.
    uchar FoldTrail(uchar lead, uchar trail) const noexcept {
        const uchar r = folding.Row[lead];
        return r ? static_cast<uchar>(folding.Pairs[r][trail] & 0xFF) : trail;
    }
    bool CanBecome(uchar from, uchar upper) const noexcept {
        return (preimage[upper][from >> 6] >> (from & 63)) & 1;
    }
    // Whether the byte at p (with `before` the byte before it, when p is not the first of the text)
    // can become `upper`: at a character start, or as the trail byte of `before`.
    bool CanBecomeAt(uchar from, uchar before, bool first, uchar upper) const noexcept {
        return ((startPreimage[upper][from >> 6] >> (from & 63)) & 1) ||
               (!first && FoldTrail(before, from) == upper);
    }
};

const FoldTables& Folds() {
    static const FoldTables tables;
    return tables;
}

// Two positions of the target whose text bytes are looked for together; each stands for the set of
// text bytes that upper-case to the target's byte there.
// A text byte that becomes the target's byte only as the trail byte of a few lead bytes (a Cyrillic
// "p" whose upper case ends in "@", say) is looked for only right after one of those lead bytes.
struct Anchors {
    std::size_t k1 = 0, k2 = 0;
    int count = 1;  // values per anchor, the shorter set padded by repeating its first value
    uchar values1[kMaxAnchorValues]{}, values2[kMaxAnchorValues]{};
    std::array<bool, 256> member1{}, member2{};
    // Values of either anchor that count only after one of its lead bytes; padded the same way.
    int trailed = 0;  // bit 0: the first anchor has trail-only values, bit 1: the second
    uchar trail1[kMaxTrailValues]{}, trail2[kMaxTrailValues]{};
    uchar leads1[kMaxTrailValues]{}, leads2[kMaxTrailValues]{};
};

std::size_t FindScalar(const uchar* t, std::size_t x, std::size_t limit, const Anchors& a) {
    for (; x < limit; ++x)
        if (a.member1[t[x + a.k1]] && a.member2[t[x + a.k2]]) return x;
    return limit;
}

// A block of candidates found by the vector search: bit i of `mask` stands for the candidate at
// `at` + i. The bits are taken one by one, so that a block is searched once however many matches it
// holds.
struct CandidateBlock {
    std::size_t at = 0;
    std::uint64_t mask = 0;
    std::size_t width = 64;  // positions the block covers
};

#ifdef KOTOBANE_HAVE_AVX2_PATH
// Bit i set when both anchors of the candidate at + i find one of their bytes.
// `v1` and `v2` hold the anchors' values, then with `Trailed` their trail-only values and their
// lead bytes (kMaxTrailValues each).
__attribute__((target("avx2"), always_inline)) inline __m256i AnyOf(__m256i b, const __m256i* v, int n) {
    __m256i e = _mm256_cmpeq_epi8(b, v[0]);
    for (int i = 1; i < n; ++i) e = _mm256_or_si256(e, _mm256_cmpeq_epi8(b, v[i]));
    return e;
}

template <int N, bool Trailed>
__attribute__((target("avx2"), always_inline)) inline __m256i AnchorHits(const uchar* t, std::size_t at,
                                                                         std::size_t k, const __m256i* v) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at + k));
    __m256i e = AnyOf(b, v, N);
    if constexpr (Trailed) {
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at + k - 1));
        e = _mm256_or_si256(e, _mm256_and_si256(AnyOf(b, v + N, kMaxTrailValues),
                                                AnyOf(before, v + N + kMaxTrailValues, kMaxTrailValues)));
    }
    return e;
}

template <int N, int Trailed>
__attribute__((target("avx2"), always_inline)) inline std::uint32_t AnchorMask(const uchar* t, std::size_t at,
                                                                               const Anchors& a,
                                                                               const __m256i* v1,
                                                                               const __m256i* v2) {
    const __m256i e1 = AnchorHits<N, (Trailed & 1) != 0>(t, at, a.k1, v1);
    const __m256i e2 = AnchorHits<N, (Trailed & 2) != 0>(t, at, a.k2, v2);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(e1, e2)));
}

// The first block at or after x, below `limit`, that holds a candidate; false when there is none
// that the vector search can reach (bytes up to `end` may be read). `x` is left where the vector
// search stopped.
template <int N, int Trailed>
__attribute__((target("avx2"))) bool FindAvx2(const uchar* t, std::size_t& x, std::size_t limit,
                                              std::size_t end, const Anchors& a, CandidateBlock& block) {
    constexpr int kVectors = N + (Trailed ? 2 * kMaxTrailValues : 0);
    __m256i v1[kVectors], v2[kVectors];
    for (int i = 0; i < N; ++i) {
        v1[i] = _mm256_set1_epi8(static_cast<char>(a.values1[i]));
        v2[i] = _mm256_set1_epi8(static_cast<char>(a.values2[i]));
    }
    if constexpr (Trailed != 0) {
        for (int i = 0; i < kMaxTrailValues; ++i) {
            v1[N + i] = _mm256_set1_epi8(static_cast<char>(a.trail1[i]));
            v2[N + i] = _mm256_set1_epi8(static_cast<char>(a.trail2[i]));
            v1[N + kMaxTrailValues + i] = _mm256_set1_epi8(static_cast<char>(a.leads1[i]));
            v2[N + kMaxTrailValues + i] = _mm256_set1_epi8(static_cast<char>(a.leads2[i]));
        }
    }
    const std::size_t reach = std::max(a.k1, a.k2) + 32;
    while (x < limit && x + 32 + reach <= end) {
        const std::uint32_t lo = AnchorMask<N, Trailed>(t, x, a, v1, v2);
        const std::uint32_t hi = AnchorMask<N, Trailed>(t, x + 32, a, v1, v2);
        if (lo | hi) {
            block.at = x;
            block.mask = lo | std::uint64_t{hi} << 32;
            block.width = 64;
            return true;
        }
        x += 64;
    }
    while (x < limit && x + reach <= end) {
        if (const std::uint32_t m = AnchorMask<N, Trailed>(t, x, a, v1, v2)) {
            block.at = x;
            block.mask = m;
            block.width = 32;
            return true;
        }
        x += 32;
    }
    return false;
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

template <int Trailed>
bool FindBlockOf(const uchar* t, std::size_t& x, std::size_t limit, std::size_t end, const Anchors& a,
                 CandidateBlock& block) {
    switch (a.count) {
        case 1:
            return FindAvx2<1, Trailed>(t, x, limit, end, a, block);
        case 2:
            return FindAvx2<2, Trailed>(t, x, limit, end, a, block);
        case 3:
            return FindAvx2<3, Trailed>(t, x, limit, end, a, block);
        case 4:
            return FindAvx2<4, Trailed>(t, x, limit, end, a, block);
        default:
            return FindAvx2<kMaxAnchorValues, Trailed>(t, x, limit, end, a, block);
    }
}

// The trail-only values look at the byte before the anchor, so the search begins no earlier than
// where that byte is in the data.
bool FindBlock(const uchar* t, std::size_t& x, std::size_t limit, std::size_t end, const Anchors& a,
               CandidateBlock& block) {
    switch (a.trailed) {
        case 0:
            return FindBlockOf<0>(t, x, limit, end, a, block);
        case 1:
            return FindBlockOf<1>(t, x, limit, end, a, block);
        case 2:
            return FindBlockOf<2>(t, x, limit, end, a, block);
        default:
            return FindBlockOf<3>(t, x, limit, end, a, block);
    }
}
#endif

// The candidates of one settling call in order: the first position in [x, limit) where both anchors
// find one of their bytes, `limit` when none. Bytes up to `end` may be read. Positions asked for
// never go back.
class CandidateScan {
public:
    CandidateScan(const uchar* t, std::size_t end, const Anchors& a) : FText(t), FEnd(end), FAnchors(a) {
#ifdef KOTOBANE_HAVE_AVX2_PATH
        FVector = a.count > 0 && HaveAvx2();
#endif
    }

    std::size_t Next(std::size_t x, std::size_t limit) {
        if (FBlock.mask && x - FBlock.at < FBlock.width) {  // x is inside the block last found
            const std::uint64_t m = FBlock.mask & (~std::uint64_t{0} << (x - FBlock.at));
            if (m) {
                const std::size_t p = FBlock.at + static_cast<std::size_t>(__builtin_ctzll(m));
                return p < limit ? p : limit;
            }
            x = FBlock.at + FBlock.width;
            FBlock.mask = 0;
        }
#ifdef KOTOBANE_HAVE_AVX2_PATH
        if (FVector && x == 0 &&
            ((FAnchors.trailed & 1 && FAnchors.k1 == 0) || (FAnchors.trailed & 2 && FAnchors.k2 == 0))) {
            // No byte before the first one: that position is tried on its own.
            if (limit == 0 || FindScalar(FText, 0, 1, FAnchors) == 0) return 0;
            x = 1;
        }
        if (FVector) {
            if (FindBlock(FText, x, limit, FEnd, FAnchors, FBlock)) {
                const std::size_t p = FBlock.at + static_cast<std::size_t>(__builtin_ctzll(FBlock.mask));
                return p < limit ? p : limit;
            }
            FBlock.mask = 0;
        }
#endif
        return x < limit ? FindScalar(FText, x, limit, FAnchors) : limit;
    }

private:
    const uchar* FText;
    std::size_t FEnd;
    const Anchors& FAnchors;
    CandidateBlock FBlock;
    bool FVector = false;
};

// The byte classes of a stage of several pairs (MultiSearch::classes) laid out for the vector search:
// for each place, the rows of the bytes below 80, then of those from 80 on, each twice (one copy per
// half of a 32-byte vector).
using ClassTables = std::array<std::array<uchar, 64>, 3>;

// Where eight bytes are left at a place, a stronger filter for a stage of several pairs: the raw text
// bytes that can fold to the first eight bytes of a target (one of eight bytes or more) or its first
// four (one of four to seven), read from the place as a character start, each hashed to a bit. The
// targets shorter than four bytes or with too many such raw forms pass by their first two bytes
// (`shortStarts`, one bit per byte pair, as MultiSearch::starts) instead.
class RawHeads {
public:
    static constexpr std::size_t kMostForms = 64;  // per target
    using Form = std::array<uchar, 8>;

    // The raw forms of folded[0, k) (k up to 8) appended to `forms`; false, with `forms` as it was,
    // when there are more than kMostForms. The last byte may be a lead byte whose character runs on:
    // it stands for every lead byte that folds to it with some byte after it, or alone at the end.
    static bool FormsOf(const uchar* folded, std::size_t k, std::vector<Form>& forms) {
        const std::size_t before = forms.size();
        Form raw{};
        if (Walk(folded, k, 0, raw, before + kMostForms, forms)) return true;
        forms.resize(before);
        return false;
    }

    void Set(std::size_t bit) noexcept { FBits[bit >> 6] |= std::uint64_t{1} << (bit & 63); }
    // Sized for `forms` raw forms in all, about one bit in 64 set.
    void Size(std::size_t forms) {
        FShift = 64 - 10;
        while (FShift > 64 - 18 && (std::size_t{1} << (64 - FShift)) < 64 * forms) --FShift;
        FBits.assign((std::size_t{1} << (64 - FShift)) / 64, 0);
    }
    std::size_t EightBit(const uchar* p) const noexcept {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return static_cast<std::size_t>((v * 0x9E3779B97F4A7C15ull) >> FShift);
    }
    std::size_t FourBit(const uchar* p) const noexcept {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<std::size_t>((v * 0xC2B2AE3D27D4EB4Full) >> FShift);
    }
    // Whether a target may begin at p, with eight bytes of the text from p on.
    bool May(const uchar* p) const noexcept {
        const auto test = [&](std::size_t bit) { return (FBits[bit >> 6] >> (bit & 63)) & 1; };
        if (anyEight && test(EightBit(p))) return true;
        if (anyFour && test(FourBit(p))) return true;
        const unsigned k = static_cast<unsigned>(p[0]) << 8 | p[1];
        return anyShort && ((shortStarts[k >> 6] >> (k & 63)) & 1);
    }

    bool anyEight = false, anyFour = false, anyShort = false;
    std::array<std::uint64_t, 1024> shortStarts{};

private:
    static bool Walk(const uchar* folded, std::size_t k, std::size_t i, Form& raw, std::size_t limit,
                     std::vector<Form>& forms) {
        if (i == k) {
            if (forms.size() == limit) return false;
            forms.push_back(raw);
            return true;
        }
        const FoldTables& folds = Folds();
        const uchar f = folded[i];
        if (!IsDBCSLeadByte(f)) {  // a one-byte character: the bytes other than lead bytes that fold to it
            for (const uchar b : folds.startPreimageList[f]) {
                if (IsDBCSLeadByte(b)) continue;
                raw[i] = b;
                if (!Walk(folded, k, i + 1, raw, limit, forms)) return false;
            }
            return true;
        }
        if (i + 1 == k) {
            for (const uchar b : folds.startPreimageList[f]) {
                if (!IsDBCSLeadByte(b)) continue;
                raw[i] = b;
                if (!Walk(folded, k, k, raw, limit, forms)) return false;
            }
            // A lone lead byte at the end of the text stays as it is.
            const auto& leads = folds.startPreimageList[f];
            if (std::find(leads.begin(), leads.end(), f) == leads.end()) {
                raw[i] = f;
                if (!Walk(folded, k, k, raw, limit, forms)) return false;
            }
            return true;
        }
        const std::uint32_t code = static_cast<std::uint32_t>(f) << 8 | folded[i + 1];
        const auto form = [&](std::uint32_t character) {
            raw[i] = static_cast<uchar>(character >> 8);
            raw[i + 1] = static_cast<uchar>(character & 0xFF);
            return Walk(folded, k, i + 2, raw, limit, forms);
        };
        if (folds.FoldPair(f, folded[i + 1]) == code && !form(code)) return false;
        for (auto it = std::lower_bound(folds.foldedFrom.begin(), folds.foldedFrom.end(), code << 16);
             it != folds.foldedFrom.end() && (*it >> 16) == code; ++it)
            if (!form(*it & 0xFFFF)) return false;
        return true;
    }

    unsigned FShift = 64 - 10;
    std::vector<std::uint64_t> FBits = std::vector<std::uint64_t>(1024 / 64, 0);
};

// Appends to a string through a pointer: the string is grown ahead, in steps, and cut back to what
// was written by Close. A short piece is moved in whole blocks of 32 bytes where the source has them,
// past its end into room not written yet, so that it costs a few moves and no call.
class OutWriter {
public:
    static constexpr std::size_t kSlack = 64;  // the most a short piece writes past its end

    explicit OutWriter(std::string& out) noexcept
        : FOut(out), FStart(out.size()), FAt(FStart), FRoom(FStart), FData(out.data()) {}
    OutWriter(const OutWriter&) = delete;
    OutWriter& operator=(const OutWriter&) = delete;
    // Also when the string could not grow: it holds what was written, and no room after it.
    ~OutWriter() { Close(); }

    // The bytes of the string so far, those written here included.
    std::size_t Size() const noexcept { return FAt; }
    // Appends n bytes from src, which can be read for `readable` bytes (n at least).
    __attribute__((always_inline)) void Append(const char* src, std::size_t n, std::size_t readable) {
        if (FRoom - FAt < n + kSlack) Grow(n + kSlack);
        char* to = FData + FAt;
        if (n <= 32 && readable >= 32) {
            std::memcpy(to, src, 32);
        } else if (n <= 64 && readable >= 64) {
            std::memcpy(to, src, 32);
            std::memcpy(to + 32, src + 32, 32);
        } else {
            std::memcpy(to, src, n);
        }
        FAt += n;
    }
    // Cuts the string to what was written.
    void Close() noexcept { FOut.resize(FAt); }

private:
    void Grow(std::size_t need) {
        // Room for what this call wrote so far once more, between 4 KB and 64 KB at a time: the string
        // fills the new room with zeros, which stay in the cache until they are written over.
        const std::size_t step = std::max(need, std::clamp<std::size_t>(FAt - FStart, 4096, 64 * 1024));
        FOut.resize(FAt + step);
        FData = FOut.data();
        FRoom = FOut.size();
    }

    std::string& FOut;
    std::size_t FStart;
    std::size_t FAt;
    std::size_t FRoom;  // FOut's size: the room written up to
    char* FData;
};

// Most text-byte pairs one position of a target may stand for, for the presence filter.
constexpr std::size_t kMaxKeysPerPosition = 64;
// The bytes on either side of a changed stretch whose pairs and runs of four change with it.
constexpr std::size_t kQuadReach = 3;
// Bytes of the text sampled for the frequencies of byte pairs that choose the filter's positions.
constexpr std::size_t kPairSample = 64 * 1024;
// Pairs from which on the presence filter is used. Building its tables for a piece costs about as
// much as a few dozen stages searching it for a target that is not there.
constexpr std::size_t kFilterStages = 64;
// The filter is judged over this many pieces: where it let fewer than kFilterStages / 2 stages per
// piece go unsearched, it stays off for kFilterRest pieces, then is tried again.
constexpr std::size_t kFilterTrial = 16;
constexpr std::size_t kFilterRest = 240;

}  // namespace

// The byte pairs of some text: bit (a << 8 | b) set when byte b follows byte a somewhere in it. It is
// built once over a piece and then only added to, so it holds every pair of the piece and perhaps
// more: "absent" is always right, "present" may not be.
// Alongside, the runs of four bytes, hashed into a bit set of their own (a run that is absent may
// share a bit with one that is there, never the other way round).
class PairPresence {
public:
    static constexpr int kQuadBits = 18;

    static std::uint32_t QuadKey(uchar a, uchar b, uchar c, uchar d) noexcept {
        const std::uint32_t v = static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 |
                                static_cast<std::uint32_t>(c) << 16 | static_cast<std::uint32_t>(d) << 24;
        return (v * 0x9E3779B1u) >> (32 - kQuadBits);
    }

    void Clear() noexcept {
        FBits.fill(0);
        FQuads.fill(0);
    }
    // Adds the pairs and the runs of four within the n bytes.
    void Add(const char* bytes, std::size_t n) noexcept {
        const auto* p = reinterpret_cast<const uchar*>(bytes);
        for (std::size_t j = 1; j < n; ++j) {
            const unsigned key = static_cast<unsigned>(p[j - 1]) << 8 | p[j];
            FBits[key >> 6] |= std::uint64_t{1} << (key & 63);
        }
        for (std::size_t j = 3; j < n; ++j) {
            const std::uint32_t key = QuadKey(p[j - 3], p[j - 2], p[j - 1], p[j]);
            FQuads[key >> 6] |= std::uint64_t{1} << (key & 63);
        }
    }
    bool Has(std::uint16_t key) const noexcept { return (FBits[key >> 6] >> (key & 63)) & 1; }
    bool HasQuad(std::uint32_t key) const noexcept { return (FQuads[key >> 6] >> (key & 63)) & 1; }

private:
    std::array<std::uint64_t, 1024> FBits{};
    std::array<std::uint64_t, (1u << kQuadBits) / 64> FQuads{};
};

// One pair applied to a stream. Positions are offsets in the stream the stage reads. The stage keeps
// what the whole-text pass would know at the point it has settled up to:
//  - the character starts of its input walked from the first byte, which decide how the input folds;
//  - the character starts of the current rest (the bytes after the last match), walked on the
//    upper-cased rest from its first byte, which decide where a match may begin. When the rest begins
//    at a character start of the input, both walks agree (upper-casing keeps lead bytes lead bytes);
//    after a target that ended in a lone lead byte the rest begins on a trail byte, and the rest's
//    walk is followed step by step until it meets a character start of the input again.
//
// A stage may also stand for a run of pairs that cannot interact (IndependentRuns): its parts are
// stages of one pair each, whose targets and replacements it uses, and one pass from the left
// replaces each place where one of their targets matches (MultiSearch). Such targets are whole
// characters, as are their replacements, so the rest always begins at a character start of the input.
class RewriteStage {
public:
    RewriteStage(std::string_view target, std::string_view replacement)
        : FFolds(Folds()),
          FTarget(AnsiCaseFold(target)),
          FReplacement(replacement),
          FLongest(FTarget.size()) {}
    explicit RewriteStage(std::vector<std::unique_ptr<RewriteStage>> parts);
    ~RewriteStage();

    // The longest target; for the bytes a stage holds back.
    std::size_t TargetLength() const noexcept { return FLongest; }
    // The longest replacement.
    std::size_t ReplacementLength() const noexcept { return FLongestReplacement; }
    std::size_t Count() const noexcept { return FCount; }
    // Whether the stage stands for several pairs.
    bool HasParts() const noexcept { return FMulti != nullptr; }
    // The replacements of one pair of the stage (0 for a stage of one pair).
    std::size_t Count(std::size_t part) const noexcept;

    // Back to the start of a new text; the target, its search anchors and filter keys stay.
    void Restart() noexcept {
        RestartParts();
        FCarry.clear();
        FCarryHead = FCarryBase = 0;
        FDone = false;
        FCount = 0;
        FPos = FKnown = FSync = FWalk = 0;
        FInSync = true;
    }

    // Settles the stream from the current position on, reading `data`, which holds the stream's bytes
    // [base, base + size); `final` says that the stream ends there. Match starts are decided in order;
    // at most `maxIn` input positions are settled, and the call returns early once `maxOut` bytes were
    // appended to `out`. Returns the new position. With `passed` given, a call that finds no match
    // appends nothing and sets it: the settled bytes are then the output as they stand in `data`.
    // `absent` says that the target cannot occur in the data from the position on (and needs
    // `passed`): the bytes are settled without a search. `spots`, when given, receives the offset in
    // `out` of every replacement appended.
    std::size_t Settle(const uchar* data, std::size_t base, std::size_t size, bool final, std::string& out,
                       std::size_t maxIn, std::size_t maxOut, bool* passed = nullptr, bool absent = false,
                       std::vector<std::size_t>* spots = nullptr);

    // Picks the two positions of the target whose byte pairs the presence filter looks up, the
    // rarest by `freq` (counts of byte pairs in a sample of the text, 65,536 of them).
    void ChooseKeys(const std::vector<std::uint32_t>& freq);
    // False when the target cannot occur in `in` (`size` bytes): neither among the pairs of
    // `pairs`, which hold every pair of in[keep, size), nor in the first `keep` + 1 bytes, looked at
    // here. A target of one byte may always occur.
    bool MayOccur(const PairPresence& pairs, const uchar* in, std::size_t keep,
                  std::size_t size) const noexcept;

    std::size_t Position() const noexcept { return FPos; }

    // The input not settled yet, from one byte before the position on (the walks look one byte back):
    // CarryData()[0] is at stream offset FCarryBase. The bytes of FCarry before FCarryHead are spent;
    // they go once they are more than the rest, so that a long carry is not moved for every piece.
    std::string FCarry;
    std::size_t FCarryHead = 0;
    std::size_t FCarryBase = 0;
    bool FDone = false;

    const char* CarryData() const noexcept { return FCarry.data() + FCarryHead; }
    std::size_t CarrySize() const noexcept { return FCarry.size() - FCarryHead; }

    // Keeps what is still needed of `data` (the stream's bytes from `base` on) for the next call.
    void KeepRest(const uchar* data, std::size_t base, std::size_t size) {
        const std::size_t from = FPos > base ? FPos - 1 : base;
        if (data == reinterpret_cast<const uchar*>(CarryData())) {
            FCarryHead += from - base;
            if (FCarryHead > FCarry.size() / 2) {
                FCarry.erase(0, FCarryHead);
                FCarryHead = 0;
            }
        } else {
            FCarry.assign(reinterpret_cast<const char*>(data) + (from - base), size - (from - base));
            FCarryHead = 0;
        }
        FCarryBase = from;
    }

private:
    struct Cursor {         // the walks' state, as offsets into the data being settled
        std::size_t known;  // a character start of the input (or one past a trail byte, see IsInputStart)
        bool inSync;        // the rest's character starts agree with the input's from `sync` on
        std::size_t sync;
        std::size_t walk;  // while not in sync: the next character start of the rest (a trail byte)
    };

    struct MultiSearch;

    void ChooseAnchors(const uchar* data, std::size_t size);
    void RestartParts() noexcept;
    std::size_t SettleParts(const uchar* data, std::size_t base, std::size_t size, bool final,
                            std::string& out, std::size_t maxIn, std::size_t maxOut, bool* passed,
                            bool absent, std::vector<std::size_t>* spots);
    // The part whose target matches at p, a character start of the input; none when none does.
    inline std::size_t PartAt(const uchar* t, std::size_t p, std::size_t end) const noexcept;
    inline std::size_t WholeAt(std::uint64_t b0, std::uint64_t b1, std::size_t n,
                               std::uint32_t& lengths) const noexcept;
    inline bool IsInputStart(const uchar* t, std::size_t p, Cursor& c) const noexcept;
    inline void WalkRest(const uchar* t, std::size_t to, std::size_t end, bool final,
                         Cursor& c) const noexcept;
    inline bool FoldedEquals(const uchar* t, std::size_t p, bool inputStart, std::size_t end,
                             std::size_t& after) const noexcept;

    const FoldTables& FFolds;
    std::string FTarget;  // upper-cased
    std::string FReplacement;
    std::size_t FLongest = 0;
    std::size_t FLongestReplacement = FReplacement.size();
    std::unique_ptr<MultiSearch> FMulti;  // a stage of several pairs
    Anchors FAnchors;
    bool FAnchorsChosen = false;
    // The presence filter: two positions of the target, and for each the text-byte pairs that can
    // fold to the target's two bytes there.
    std::size_t FKeyAt[2] = {0, 0};
    std::vector<std::uint16_t> FKeys[2];
    // And for a target of four bytes or more, a run of four of its bytes, with the hashed runs of
    // text bytes that can fold to it.
    std::size_t FQuadAt = kNone;
    std::vector<std::uint32_t> FQuadKeys;
    std::size_t FCount = 0;

    std::size_t FPos = 0;    // stream offset: everything before it is settled and written out
    std::size_t FKnown = 0;  // stream offsets of the Cursor fields
    bool FInSync = true;
    std::size_t FSync = 0;
    std::size_t FWalk = 0;
};

// The search of a stage of several pairs. A place can begin a match only where its first bytes can
// fold to the first bytes of a target: each of the first `depth` bytes one of those that can stand at
// its place in some target (`classes`, looked for 32 bytes at a time), and the first two together a
// pair that can fold to the first two bytes of some target (`starts`, one bit per byte pair), and
// where eight bytes are left, the raw bytes there one of the raw forms of a target's first eight or
// four bytes (`raw`, RawHeads). There the text is folded as far as the longest target reaches, up to sixteen
// bytes (at once when they are all ASCII). Its first one to four bytes, hashed, give the lengths of the
// targets that may begin so
// (`lengthsOf`, tried only when the first byte begins a target of that many bytes, `firstBytes`); a
// target of sixteen bytes or fewer is decided by one look-up of the folded bytes as long as it
// (`whole`, keyed by the length and the bytes). A longer one is found by its first four bytes
// (`slots`, keyed by the length and the bytes), compared on its first sixteen (`heads`), then in
// full.
struct RewriteStage::MultiSearch {
    static constexpr std::size_t kPrefix = 4;
    static constexpr std::size_t kHead = 16;
    static constexpr std::size_t kDepth = 3;

    struct Slot {
        std::uint64_t key = 0;              // 0: empty
        std::uint32_t from = 0, count = 0;  // its targets longer than kHead, in `order`
    };
    // A target of kHead bytes or fewer, folded, as two little-endian numbers.
    struct Whole {
        std::uint64_t bytes[2] = {0, 0};
        std::uint32_t length = 0;  // 0: empty
        std::uint32_t part = 0;
    };

    std::vector<std::unique_ptr<RewriteStage>> parts;
    std::size_t shortest = 0;
    std::array<std::uint64_t, 1024> starts{};
    unsigned prefixLengths = 0;  // bit L: a target whose prefix has L bytes
    std::vector<Slot> slots;
    std::size_t slotBits = 0;
    std::vector<std::uint32_t> order;  // the parts longer than kHead, by slot
    std::vector<Whole> whole;
    std::size_t wholeBits = 0;
    std::uint64_t wholeSeed = 0;  // the multiplier of WholeHash
    // Bit b of firstBytes[L]: a target whose slot key has L bytes begins with the byte b.
    std::array<std::array<std::uint64_t, 4>, kPrefix + 1> firstBytes{};
    std::size_t reach = 0;  // bytes folded at a place: the longest target, up to kHead
    // For the first L bytes of a target, hashed (PrefixHash): bit M for a target of M bytes, M up to
    // kHead, and kLonger for a longer one. Bits of other prefixes that share the hash only cost a
    // look-up.
    static constexpr int kPrefixHashBits = 9;
    static constexpr std::uint32_t kLonger = 1u << 31;
    std::array<std::array<std::uint32_t, 1u << kPrefixHashBits>, kPrefix + 1> lengthsOf{};
    // Per part: its first bytes (up to kHead) and the mask of them, as two little-endian numbers.
    struct Head {
        std::uint64_t bytes[2] = {0, 0};
        std::uint64_t mask[2] = {0, 0};
        std::size_t length = 0;  // of the target; the head decides a target no longer than kHead
        bool Same(const std::uint64_t* folded) const noexcept {
            return (folded[0] & mask[0]) == bytes[0] && (folded[1] & mask[1]) == bytes[1];
        }
    };
    std::vector<Head> heads;
    bool asciiUpper = true;     // ASCII folds as its upper case and nothing else
    bool targetsFolded = true;  // every target folds to itself, character by character
    std::size_t depth = 1;
    // The bytes that can stand at each of the first `depth` places of a match: for the byte
    // hi << 4 | lo, bit (hi & 7) of classes[at][(hi < 8 ? 0 : 32) + lo], and again 16 bytes on.
    ClassTables classes{};
    // The same places by groups of targets (up to eight, one bit each), for `depth` of two or
    // more: bit g of buckets[at][lo] and of buckets[at][32 + hi] for a byte that can stand there in
    // a target of group g (and again 16 bytes on). A place passes when some group has all its bytes,
    // which the classes alone do not see: "ab" and "cd" let "ad" through, the groups do not.
    ClassTables buckets{};
    // Where eight bytes are left, the raw forms of the targets' first eight or four bytes.
    RawHeads raw;
    // What a match of each part writes: its replacement, at `from` in `replacements` (each followed
    // by OutWriter::kSlack bytes, so that a short one is copied whole), and how far it moves on.
    struct Emit {
        std::uint32_t from = 0, length = 0;
        std::uint32_t target = 0;
        std::size_t* count = nullptr;
    };
    std::vector<Emit> emits;
    std::string replacements;

    // The bits of the first `length` bytes of a head, in its word w.
    static constexpr std::uint64_t HeadMask(std::size_t length, std::size_t w) noexcept {
        const std::size_t bytes = length > 8 * w ? std::min<std::size_t>(length - 8 * w, 8) : 0;
        return bytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
    }
    std::size_t WholeHash(std::uint64_t b0, std::uint64_t b1, std::size_t length) const noexcept {
        return static_cast<std::size_t>(((b0 ^ (b1 * 0x9E3779B97F4A7C15ull) ^ length) * wholeSeed) >> 32);
    }
    // Lays out `whole` for the heads of kHead bytes or fewer: of a few multipliers of the hash, the one
    // that leaves the fewest targets away from their home slot, so that a look-up mostly ends at
    // its first slot. A short list gets a sparse table, which costs little but address space: only
    // the slots of its targets are ever read.
    void PlaceWholes() {
        const bool few = heads.size() <= 512;
        const std::size_t wanted = (few ? 8 : 2) * heads.size();
        wholeBits = 4;
        while ((std::size_t{1} << wholeBits) < wanted) ++wholeBits;
        std::uint64_t best = 0;
        std::size_t bestMoved = kNone;
        std::uint64_t seed = 0xC2B2AE3D27D4EB4Full;
        for (int tries = 0; tries < (few ? 32 : 4) && bestMoved != 0; ++tries) {
            wholeSeed = seed;
            whole.assign(std::size_t{1} << wholeBits, Whole{});
            std::size_t moved = 0;
            for (std::size_t i = 0; i < heads.size(); ++i)
                if (heads[i].length <= kHead) moved += AddWhole(heads[i], static_cast<std::uint32_t>(i));
            if (moved < bestMoved) {
                bestMoved = moved;
                best = seed;
            }
            seed = (seed + 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull | 1;
        }
        if (wholeSeed != best) {
            wholeSeed = best;
            whole.assign(std::size_t{1} << wholeBits, Whole{});
            for (std::size_t i = 0; i < heads.size(); ++i)
                if (heads[i].length <= kHead) AddWhole(heads[i], static_cast<std::uint32_t>(i));
        }
    }
    // The part whose target is the first `length` folded bytes, none when no target is.
    std::size_t FindWhole(std::uint64_t folded0, std::uint64_t folded1, std::size_t length) const noexcept {
        const std::uint64_t b0 = folded0 & HeadMask(length, 0), b1 = folded1 & HeadMask(length, 1);
        const std::size_t mask = whole.size() - 1;
        for (std::size_t i = WholeHash(b0, b1, length) & mask;; i = (i + 1) & mask) {
            const Whole& w = whole[i];
            if (w.length == length && w.bytes[0] == b0 && w.bytes[1] == b1) return w.part;
            if (w.length == 0) return kNone;
        }
    }
    // Returns how many slots past its home the head went.
    std::size_t AddWhole(const Head& head, std::uint32_t part) {
        const std::size_t mask = whole.size() - 1;
        std::size_t moved = 0;
        for (std::size_t i = WholeHash(head.bytes[0], head.bytes[1], head.length) & mask;;
             i = (i + 1) & mask, ++moved) {
            Whole& w = whole[i];
            if (w.length == head.length && w.bytes[0] == head.bytes[0] && w.bytes[1] == head.bytes[1])
                return moved;  // the same target twice: the first one decides
            if (w.length != 0) continue;
            w = {{head.bytes[0], head.bytes[1]}, static_cast<std::uint32_t>(head.length), part};
            return moved;
        }
    }
    static std::size_t PrefixHash(std::uint64_t prefix) noexcept {
        return static_cast<std::size_t>((prefix * 0x9E3779B97F4A7C15ull) >> (64 - kPrefixHashBits));
    }
    bool BeginsPrefix(std::size_t length, uchar b) const noexcept {
        return (firstBytes[length][b >> 6] >> (b & 63)) & 1;
    }

    static std::uint64_t Packed(const uchar* bytes, std::size_t length) noexcept {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < length; ++i) v |= std::uint64_t{bytes[i]} << (8 * i);
        return v;
    }
    void AddClass(std::size_t at, uchar b) noexcept {
        const std::size_t row = (b >> 7) * 32 + (b & 15);
        classes[at][row] |= static_cast<uchar>(1u << ((b >> 4) & 7));
        classes[at][row + 16] = classes[at][row];
    }

    static std::uint64_t Key(const uchar* folded, std::size_t length) noexcept {
        std::uint64_t key = std::uint64_t{length} << 32;
        for (std::size_t i = 0; i < length; ++i) key |= std::uint64_t{folded[i]} << (8 * i);
        return key;
    }
    std::size_t Home(std::uint64_t key) const noexcept {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - slotBits));
    }
    const Slot* Find(std::uint64_t key) const noexcept {
        for (std::size_t i = Home(key);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i].key == key) return &slots[i];
            if (slots[i].key == 0) return nullptr;
        }
    }
    bool MayStart(uchar a, uchar b) const noexcept {
        const unsigned k = static_cast<unsigned>(a) << 8 | b;
        return (starts[k >> 6] >> (k & 63)) & 1;
    }

    // The byte pairs that can fold to the first two bytes of `target`, set in `into` (`starts` or the
    // raw filter's `shortStarts`); `done` keeps the first two bytes already set there.
    static void AddStarts(const std::string& target, std::array<std::uint64_t, 1024>& done,
                          std::array<std::uint64_t, 1024>& into) {
        const FoldTables& folds = Folds();
        const auto set = [&](unsigned a, unsigned b) {
            const unsigned k = a << 8 | b;
            into[k >> 6] |= std::uint64_t{1} << (k & 63);
        };
        const auto x = static_cast<uchar>(target[0]);
        if (target.size() == 1) {  // a one-byte character, whatever follows it
            for (const uchar a : folds.startPreimageList[x])
                for (unsigned b = 0; b < 256; ++b) set(a, b);
            return;
        }
        const auto y = static_cast<uchar>(target[1]);
        const unsigned key = static_cast<unsigned>(x) << 8 | y;
        if ((done[key >> 6] >> (key & 63)) & 1) return;
        done[key >> 6] |= std::uint64_t{1} << (key & 63);
        if (IsDBCSLeadByte(x)) {  // a double-byte character, folded as a whole
            if (folds.FoldPair(x, y) == key) set(x, y);
            for (auto it = std::lower_bound(folds.foldedFrom.begin(), folds.foldedFrom.end(),
                                            static_cast<std::uint32_t>(key) << 16);
                 it != folds.foldedFrom.end() && (*it >> 16) == key; ++it)
                set((*it >> 8) & 0xFF, *it & 0xFF);
            return;
        }
        for (const uchar a : folds.startPreimageList[x])
            for (const uchar b : folds.startPreimageList[y]) set(a, b);
    }
};

RewriteStage::RewriteStage(std::vector<std::unique_ptr<RewriteStage>> parts)
    : FFolds(Folds()), FMulti(std::make_unique<MultiSearch>()) {
    MultiSearch& ms = *FMulti;
    std::array<std::uint64_t, 1024> done{};
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keys;
    ms.shortest = parts.front()->FTarget.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const RewriteStage& part = *parts[i];
        const std::string& target = part.FTarget;
        FLongest = std::max(FLongest, target.size());
        FLongestReplacement = std::max(FLongestReplacement, part.FReplacement.size());
        ms.shortest = std::min(ms.shortest, target.size());
        MultiSearch::AddStarts(target, done, ms.starts);
        const std::size_t length = std::min(target.size(), MultiSearch::kPrefix);
        ms.prefixLengths |= 1u << length;
        const auto first = static_cast<uchar>(target[0]);
        ms.firstBytes[length][first >> 6] |= std::uint64_t{1} << (first & 63);
        ms.lengthsOf[length][MultiSearch::PrefixHash(
            MultiSearch::Packed(reinterpret_cast<const uchar*>(target.data()), length))] |=
            target.size() <= MultiSearch::kHead ? 1u << target.size() : MultiSearch::kLonger;
        keys.emplace_back(MultiSearch::Key(reinterpret_cast<const uchar*>(target.data()), length),
                          static_cast<std::uint32_t>(i));
    }
    ms.depth = std::min(ms.shortest, MultiSearch::kDepth);
    ms.reach = std::min(FLongest, MultiSearch::kHead);
    for (int b = 0; b < 0x80; ++b)
        ms.asciiUpper = ms.asciiUpper && Folds().single[b] == (b >= 'a' && b <= 'z' ? b - 0x20 : b);
    for (const auto& part : parts) {
        const auto* target = reinterpret_cast<const uchar*>(part->FTarget.data());
        const std::size_t m = part->FTarget.size();
        for (std::size_t i = 0; i < m && ms.targetsFolded; ++i) {
            if (!IsDBCSLeadByte(target[i])) {
                ms.targetsFolded = Folds().single[target[i]] == target[i];
            } else if (i + 1 < m) {
                ms.targetsFolded =
                    Folds().FoldPair(target[i], target[i + 1]) == (target[i] << 8 | target[i + 1]);
                ++i;
            } else {
                ms.targetsFolded = false;
            }
        }
    }
    std::vector<std::string> groups;  // the first `depth` bytes of the targets, one per group
    for (const auto& part : parts) {
        const auto* target = reinterpret_cast<const uchar*>(part->FTarget.data());
        MultiSearch::Head head;
        const std::size_t length = std::min(part->FTarget.size(), MultiSearch::kHead);
        for (std::size_t w = 0; w < 2 && 8 * w < length; ++w) {
            const std::size_t bytes = std::min<std::size_t>(length - 8 * w, 8);
            head.bytes[w] = MultiSearch::Packed(target + 8 * w, bytes);
            head.mask[w] = bytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
        }
        head.length = part->FTarget.size();
        ms.heads.push_back(head);
        const std::string first = part->FTarget.substr(0, ms.depth);
        auto group = std::find(groups.begin(), groups.end(), first);
        if (group == groups.end()) group = groups.insert(group, first);
        const auto bit = static_cast<uchar>(1u << ((group - groups.begin()) & 7));
        const auto add = [&](std::size_t at, uchar b) {
            ms.AddClass(at, b);
            ms.buckets[at][b & 15] |= bit;
            ms.buckets[at][16 + (b & 15)] |= bit;
            ms.buckets[at][32 + (b >> 4)] |= bit;
            ms.buckets[at][48 + (b >> 4)] |= bit;
        };
        for (const uchar b : Folds().startPreimageList[target[0]]) add(0, b);
        for (std::size_t k = 1; k < ms.depth; ++k)
            for (const uchar b : Folds().preimageList[target[k]]) add(k, b);
    }
    // The raw filter: each target by its first eight bytes, else its first four, else its first two.
    std::vector<std::vector<RawHeads::Form>> eights(parts.size()), fours(parts.size());
    std::size_t forms = 0;
    std::array<std::uint64_t, 1024> shortDone{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& target = parts[i]->FTarget;
        const auto* folded = reinterpret_cast<const uchar*>(target.data());
        if (target.size() >= 8 && RawHeads::FormsOf(folded, 8, eights[i])) {
            ms.raw.anyEight = true;
        } else if (target.size() >= 4 && RawHeads::FormsOf(folded, 4, fours[i])) {
            ms.raw.anyFour = true;
        } else {
            ms.raw.anyShort = true;
            MultiSearch::AddStarts(target, shortDone, ms.raw.shortStarts);
        }
        forms += eights[i].size() + fours[i].size();
    }
    ms.raw.Size(forms);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (const RawHeads::Form& f : eights[i]) ms.raw.Set(ms.raw.EightBit(f.data()));
        for (const RawHeads::Form& f : fours[i]) ms.raw.Set(ms.raw.FourBit(f.data()));
    }
    ms.PlaceWholes();
    std::sort(keys.begin(), keys.end());
    ms.slotBits = 4;
    while ((std::size_t{1} << ms.slotBits) < 2 * keys.size()) ++ms.slotBits;
    ms.slots.resize(std::size_t{1} << ms.slotBits);
    for (std::size_t i = 0; i < keys.size();) {
        MultiSearch::Slot slot{keys[i].first, static_cast<std::uint32_t>(ms.order.size()), 0};
        std::size_t j = i;
        for (; j < keys.size() && keys[j].first == keys[i].first; ++j) {
            if (ms.heads[keys[j].second].length <= MultiSearch::kHead) continue;
            ms.order.push_back(keys[j].second);
            ++slot.count;
        }
        std::size_t at = ms.Home(keys[i].first);
        while (ms.slots[at].key != 0) at = (at + 1) & (ms.slots.size() - 1);
        ms.slots[at] = slot;
        i = j;
    }
    for (const auto& part : parts) {
        MultiSearch::Emit e;
        e.from = static_cast<std::uint32_t>(ms.replacements.size());
        e.length = static_cast<std::uint32_t>(part->FReplacement.size());
        e.target = static_cast<std::uint32_t>(part->FTarget.size());
        e.count = &part->FCount;
        ms.emits.push_back(e);
        ms.replacements += part->FReplacement;
        ms.replacements.append(OutWriter::kSlack, '\0');
    }
    ms.parts = std::move(parts);
}

RewriteStage::~RewriteStage() = default;

std::size_t RewriteStage::Count(std::size_t part) const noexcept {
    return FMulti ? FMulti->parts[part]->FCount : FCount;
}

void RewriteStage::RestartParts() noexcept {
    if (FMulti)
        for (const auto& part : FMulti->parts) part->FCount = 0;
}

// ASCII upper-cased eight bytes at a time: a byte from "a" to "z" has its top bit set by the first sum
// and not by the second. The bytes must all be below 80.
constexpr std::uint64_t AsciiUpper(std::uint64_t w) noexcept {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull, kEach = 0x0101010101010101ull;
    const std::uint64_t lower = (w + (0x80 - 'a') * kEach) & ~(w + (0x80 - 'z' - 1) * kEach) & kHigh;
    return w - (lower >> 2);
}

__attribute__((always_inline)) inline std::size_t RewriteStage::PartAt(const uchar* t, std::size_t p,
                                                                       std::size_t end) const noexcept {
    const MultiSearch& ms = *FMulti;
    const FoldTables& folds = FFolds;
    // The text folded from p on, as far as the longest target reaches (up to the heads' length), as
    // two little-endian numbers, kept in registers.
    const std::size_t reach = ms.reach;
    const bool sixteen = end - p >= MultiSearch::kHead;
    std::uint64_t raw0 = 0, raw1 = 0;
    if (sixteen) {
        std::memcpy(&raw0, t + p, 8);
        std::memcpy(&raw1, t + p + 8, 8);
        raw0 &= MultiSearch::HeadMask(reach, 0);
        raw1 &= MultiSearch::HeadMask(reach, 1);
    }
    std::size_t n = 0;
    std::uint64_t folded0 = 0, folded1 = 0;
    if (ms.asciiUpper && sixteen) {
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        const std::uint64_t high0 = raw0 & kHigh, high1 = raw1 & kHigh;
        if ((high0 | high1) == 0) {
            folded0 = AsciiUpper(raw0);
            folded1 = AsciiUpper(raw1);
            n = reach;
        } else {
            // The bytes before the first one of 80 or more are one-byte characters: the targets no
            // longer than they are decided by them. At a place at most one target matches.
            const std::size_t ascii = high0 ? static_cast<std::size_t>(__builtin_ctzll(high0)) / 8
                                            : 8 + static_cast<std::size_t>(__builtin_ctzll(high1)) / 8;
            if (ascii > 0) {
                std::uint32_t lengths = 0;
                const std::size_t i =
                    WholeAt(AsciiUpper(raw0 & MultiSearch::HeadMask(ascii, 0)),
                            AsciiUpper(raw1 & MultiSearch::HeadMask(ascii, 1)), ascii, lengths);
                if (i != kNone) return i;
            }
        }
    }
    // Otherwise the bytes as they stand first: where they are a target's, they fold to it, since its
    // characters fold to themselves and the bytes cut into the same characters.
    if (n == 0 && ms.targetsFolded && sixteen) {
        std::uint32_t lengths = 0;
        const std::size_t i = WholeAt(raw0, raw1, reach, lengths);
        if (i != kNone) return i;
    }
    if (n == 0) {
        uchar f[MultiSearch::kHead + 1] = {};
        for (std::size_t i = p; n < reach && i < end;) {
            const uchar b = t[i];
            if (!IsDBCSLeadByte(b)) {
                f[n++] = folds.single[b];
                ++i;
            } else if (i + 1 >= end) {  // a lead byte that ends the text is a character of its own
                f[n++] = b;
                ++i;
            } else {
                const std::uint16_t pair = folds.FoldPair(b, t[i + 1]);
                f[n++] = static_cast<uchar>(pair >> 8);
                f[n++] = static_cast<uchar>(pair & 0xFF);
                i += 2;
            }
        }
        std::memcpy(&folded0, f, 8);
        std::memcpy(&folded1, f + 8, 8);
    }
    std::uint32_t lengths = 0;
    const std::size_t whole = WholeAt(folded0, folded1, n, lengths);
    if (whole != kNone) return whole;
    if (!(lengths & MultiSearch::kLonger)) return kNone;
    const std::uint64_t folded[2] = {folded0, folded1};
    const std::size_t prefixes = std::min(n, MultiSearch::kPrefix);
    for (std::size_t length = 1; length <= prefixes; ++length) {
        if (!((ms.prefixLengths >> length) & 1)) continue;
        const MultiSearch::Slot* slot =
            ms.Find(std::uint64_t{length} << 32 | (folded0 & MultiSearch::HeadMask(length, 0)));
        if (!slot) continue;
        for (std::uint32_t k = slot->from; k < slot->from + slot->count; ++k) {
            const std::uint32_t i = ms.order[k];
            const MultiSearch::Head& head = ms.heads[i];
            if (!head.Same(folded) || head.length > end - p) continue;
            std::size_t after = 0;
            if (ms.parts[i]->FoldedEquals(t, p, true, end, after)) return i;
        }
    }
    return kNone;
}

// The part of kHead bytes or fewer whose target is the first bytes of the folded text (n of them, as
// two little-endian numbers), none when none is; `lengths` receives the lengths of the targets that
// may begin so.
__attribute__((always_inline)) inline std::size_t RewriteStage::WholeAt(
    std::uint64_t folded0, std::uint64_t folded1, std::size_t n, std::uint32_t& lengths) const noexcept {
    const MultiSearch& ms = *FMulti;
    // The lengths of the targets that may begin with the folded bytes. Those bytes are the ones
    // FoldedEquals compares, as far as they reach: they decide for a target no longer.
    const auto first = static_cast<uchar>(folded0 & 0xFF);
    const std::size_t prefixes = std::min(n, MultiSearch::kPrefix);
    lengths = 0;
    for (std::size_t length = 1; length <= prefixes; ++length)
        if (((ms.prefixLengths >> length) & 1) && ms.BeginsPrefix(length, first))
            lengths |=
                ms.lengthsOf[length][MultiSearch::PrefixHash(folded0 & MultiSearch::HeadMask(length, 0))];
    const std::uint32_t fits = n >= MultiSearch::kHead ? 0x1FFFEu : (2u << n) - 2;
    for (std::uint32_t m = lengths & fits; m; m &= m - 1) {
        const std::size_t i = ms.FindWhole(folded0, folded1, static_cast<std::size_t>(__builtin_ctz(m)));
        if (i != kNone) return i;
    }
    return kNone;
}

void RewriteStage::ChooseKeys(const std::vector<std::uint32_t>& freq) {
    if (FMulti) {
        for (const auto& part : FMulti->parts) part->ChooseKeys(freq);
        return;
    }
    const FoldTables& folds = FFolds;
    const std::size_t m = FTarget.size();
    // The text-byte pairs (a, b) that can fold to the target's bytes x, y at k and k + 1. Either a
    // is a lead byte at a character start and b its trail byte, folded together to x y; or b
    // begins a character (a is a character of its own or a trail byte) and each folds on its own.
    const auto keysAt = [&](std::size_t k, std::vector<std::uint16_t>* keys) {
        const auto x = static_cast<uchar>(FTarget[k]), y = static_cast<uchar>(FTarget[k + 1]);
        const auto& first = folds.preimageList[x];
        const auto& second = folds.startPreimageList[y];
        std::uint64_t cost = 0;
        std::size_t width = 0;
        const auto add = [&](std::uint16_t key) {
            cost += freq[key];
            ++width;
            if (keys) keys->push_back(key);
        };
        for (const uchar a : first)
            for (const uchar b : second) add(static_cast<std::uint16_t>(a << 8 | b));
        if (IsDBCSLeadByte(x)) {
            const std::uint32_t folded = static_cast<std::uint32_t>(x << 8 | y);
            add(static_cast<std::uint16_t>(folded));
            for (auto it = std::lower_bound(folds.foldedFrom.begin(), folds.foldedFrom.end(), folded << 16);
                 it != folds.foldedFrom.end() && (*it >> 16) == folded; ++it)
                add(static_cast<std::uint16_t>(*it & 0xFFFF));
        }
        return std::pair<std::uint64_t, std::size_t>(cost * 1024 + width, width);
    };
    std::size_t best[2] = {kNone, kNone};
    std::uint64_t bestCost[2] = {0, 0};
    for (std::size_t k = 0; k + 1 < m; ++k) {
        const auto [cost, width] = keysAt(k, nullptr);
        if (width > kMaxKeysPerPosition) continue;
        if (best[0] == kNone || cost < bestCost[0]) {
            best[1] = best[0];
            bestCost[1] = bestCost[0];
            best[0] = k;
            bestCost[0] = cost;
        } else if (best[1] == kNone || cost < bestCost[1]) {
            best[1] = k;
            bestCost[1] = cost;
        }
    }
    if (best[0] == kNone) return;  // no position narrow enough: the stage always searches
    if (best[1] == kNone) best[1] = best[0];
    for (int h = 0; h < 2; ++h) {
        FKeyAt[h] = best[h];
        FKeys[h].clear();
        keysAt(best[h], &FKeys[h]);
        FKeys[h].shrink_to_fit();
    }
    // The run of four whose halves are rarest together, among those that stand for few runs of
    // text bytes.
    std::uint64_t quadCost = 0;
    for (std::size_t k = 0; k + 3 < m; ++k) {
        std::size_t width = 1;
        for (std::size_t i = 0; i < 4; ++i)
            width *= folds.preimageList[static_cast<uchar>(FTarget[k + i])].size();
        if (width > kMaxKeysPerPosition) continue;
        const std::uint64_t cost = (keysAt(k, nullptr).first + 1) * (keysAt(k + 2, nullptr).first + 1);
        if (FQuadAt == kNone || cost < quadCost) {
            FQuadAt = k;
            quadCost = cost;
        }
    }
    if (FQuadAt == kNone) return;
    const auto& s0 = folds.preimageList[static_cast<uchar>(FTarget[FQuadAt])];
    const auto& s1 = folds.preimageList[static_cast<uchar>(FTarget[FQuadAt + 1])];
    const auto& s2 = folds.preimageList[static_cast<uchar>(FTarget[FQuadAt + 2])];
    const auto& s3 = folds.preimageList[static_cast<uchar>(FTarget[FQuadAt + 3])];
    for (const uchar a : s0)
        for (const uchar b : s1)
            for (const uchar c : s2)
                for (const uchar d : s3) FQuadKeys.push_back(PairPresence::QuadKey(a, b, c, d));
}

bool RewriteStage::MayOccur(const PairPresence& pairs, const uchar* in, std::size_t keep,
                            std::size_t size) const noexcept {
    if (FMulti) {
        for (const auto& part : FMulti->parts)
            if (part->MayOccur(pairs, in, keep, size)) return true;
        return false;
    }
    if (FKeys[0].empty()) return true;
    const FoldTables& folds = FFolds;
    for (int h = 0; h < 2; ++h) {
        bool found = false;
        for (const std::uint16_t key : FKeys[h])
            if (pairs.Has(key)) {
                found = true;
                break;
            }
        if (found) continue;
        const auto x = static_cast<uchar>(FTarget[FKeyAt[h]]), y = static_cast<uchar>(FTarget[FKeyAt[h] + 1]);
        for (std::size_t j = 0; j < keep && j + 1 < size && !found; ++j)
            found = folds.CanBecome(in[j], x) && folds.CanBecome(in[j + 1], y);
        if (!found) return false;
    }
    if (FQuadAt == kNone) return true;
    for (const std::uint32_t key : FQuadKeys)
        if (pairs.HasQuad(key)) return true;
    const auto* q = reinterpret_cast<const uchar*>(FTarget.data()) + FQuadAt;
    for (std::size_t j = 0; j < keep && j + 3 < size; ++j)
        if (folds.CanBecome(in[j], q[0]) && folds.CanBecome(in[j + 1], q[1]) &&
            folds.CanBecome(in[j + 2], q[2]) && folds.CanBecome(in[j + 3], q[3]))
            return true;
    return false;
}

void RewriteStage::ChooseAnchors(const uchar* data, std::size_t size) {
    const FoldTables& folds = FFolds;
    // Byte frequencies from a few samples of the text, plus one so that unseen bytes still count.
    std::array<std::size_t, 256> freq;
    freq.fill(1);
    constexpr std::size_t kSample = 2048;
    for (const std::size_t at : {std::size_t{0}, size / 2, size > kSample ? size - kSample : 0})
        for (std::size_t i = at; i < std::min(size, at + kSample); ++i) ++freq[data[i]];

    // The cost of a position depends on the target's byte there only: it is worked out per byte value,
    // so that a long target costs no memory of its own here.
    const std::size_t m = FTarget.size();
    std::array<std::size_t, 256> valueCost{};
    std::array<int, 256> valueWidth{};
    for (int v = 0; v < 256; ++v) {
        const auto& set = folds.preimage[v];
        for (int b = 0; b < 256; ++b) {
            if (!((set[b >> 6] >> (b & 63)) & 1)) continue;
            valueCost[v] += freq[b];
            ++valueWidth[v];
        }
    }
    const auto cost = [&](std::size_t k) { return valueCost[static_cast<uchar>(FTarget[k])]; };
    const auto width = [&](std::size_t k) { return valueWidth[static_cast<uchar>(FTarget[k])]; };
    // The few cheapest positions by themselves (the first of equal ones); of their pairs, the one that
    // the sample says lets the fewest candidates through, each value an anchor stands for costing a
    // little search time too.
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < m; ++k) {
        if (width(k) > kMaxAnchorValues) continue;
        if (order.size() == 6 && cost(order.back()) <= cost(k)) continue;
        if (order.size() == 6) order.pop_back();
        order.insert(std::upper_bound(order.begin(), order.end(), k,
                                      [&](std::size_t a, std::size_t b) { return cost(a) < cost(b); }),
                     k);
    }
    std::size_t k1 = order.empty() ? 0 : order[0];
    std::size_t k2 = order.size() > 1 ? order[1] : k1;
    if (order.size() > 1) {
        std::array<bool, 256> in1{}, in2{};
        double best = -1;
        for (std::size_t i = 0; i < order.size(); ++i) {
            for (std::size_t j = i + 1; j < order.size(); ++j) {
                const std::size_t a = std::min(order[i], order[j]), b = std::max(order[i], order[j]);
                for (int v = 0; v < 256; ++v) {
                    in1[v] = folds.CanBecome(static_cast<uchar>(v), static_cast<uchar>(FTarget[a]));
                    in2[v] = folds.CanBecome(static_cast<uchar>(v), static_cast<uchar>(FTarget[b]));
                }
                std::size_t both = 0, tried = 0;
                for (const std::size_t at : {std::size_t{0}, size / 2, size > kSample ? size - kSample : 0})
                    for (std::size_t p = at; p + b < std::min(size, at + kSample); ++p, ++tried)
                        both += in1[data[p + a]] && in2[data[p + b]];
                // A candidate costs about as much as scanning a few hundred bytes per value.
                const double score = (static_cast<double>(both) + 1) / static_cast<double>(tried + 1) * 400 +
                                     static_cast<double>(std::max(width(a), width(b)));
                if (best < 0 || score < best) {
                    best = score;
                    k1 = a;
                    k2 = b;
                }
            }
        }
    }

    Anchors a;
    a.k1 = k1;
    a.k2 = k2;
    // The values of an anchor; those that become its byte only as the trail byte of a few lead bytes
    // go apart with those lead bytes, when they fit. Returns the number of values of the first kind.
    auto fill = [&](std::size_t k, uchar* values, std::array<bool, 256>& member, uchar* trail, uchar* leads,
                    bool allowTrailed, bool& trailed) {
        const auto upper = static_cast<uchar>(FTarget[k]);
        const auto& set = folds.preimage[upper];
        const auto& start = folds.startPreimage[upper];
        std::vector<uchar> free, onlyTrail, leadBytes;
        for (int b = 0; b < 256; ++b) {
            if (!((set[b >> 6] >> (b & 63)) & 1)) continue;
            member[b] = true;
            if ((start[b >> 6] >> (b & 63)) & 1) {
                free.push_back(static_cast<uchar>(b));
                continue;
            }
            onlyTrail.push_back(static_cast<uchar>(b));
            for (int lead = 0; lead < 256; ++lead)
                if (IsDBCSLeadByte(static_cast<uchar>(lead)) &&
                    folds.FoldTrail(static_cast<uchar>(lead), static_cast<uchar>(b)) == upper &&
                    std::find(leadBytes.begin(), leadBytes.end(), lead) == leadBytes.end())
                    leadBytes.push_back(static_cast<uchar>(lead));
        }
        // Worth the extra compares only when the sample shows those values often: more than once in
        // 256 bytes.
        std::size_t seen = 0, sampled = 0;
        for (const uchar b : onlyTrail) seen += freq[b] - 1;
        for (int b = 0; b < 256; ++b) sampled += freq[b] - 1;
        if (allowTrailed && !onlyTrail.empty() && !free.empty() && onlyTrail.size() <= kMaxTrailValues &&
            leadBytes.size() <= kMaxTrailValues && seen * 256 > sampled) {
            for (int i = 0; i < kMaxTrailValues; ++i) {
                trail[i] = onlyTrail[std::min<std::size_t>(i, onlyTrail.size() - 1)];
                leads[i] = leadBytes[std::min<std::size_t>(i, leadBytes.size() - 1)];
            }
            trailed = true;
        } else {
            free.insert(free.end(), onlyTrail.begin(), onlyTrail.end());
            std::sort(free.begin(), free.end());
            // Padding that never adds a candidate: a trail-only value after a lead byte is one of the
            // values already.
            for (int i = 0; i < kMaxTrailValues; ++i) trail[i] = leads[i] = free.empty() ? 0 : free[0];
        }
        const int n = static_cast<int>(free.size());
        for (int i = 0; i < kMaxAnchorValues; ++i)
            values[i] = free.empty() ? 0 : free[std::min<std::size_t>(i, free.size() - 1)];
        return n;
    };
    bool trailed1 = false, trailed2 = false;
    // One position as both anchors: the first one alone sorts out the trail-only values.
    const int n1 = fill(k1, a.values1, a.member1, a.trail1, a.leads1, true, trailed1);
    const int n2 = fill(k2, a.values2, a.member2, a.trail2, a.leads2, k2 != k1, trailed2);
    a.trailed = (trailed1 ? 1 : 0) | (trailed2 ? 2 : 0);
    a.count = std::max(n1, n2);
    if (a.count > kMaxAnchorValues || a.count == 0) a.count = 0;  // scalar search only
    FAnchors = a;
    FAnchorsChosen = true;
}

// True when p is a character start of the input. The answer comes from the run of lead-byte values
// just before p, counted back no further than a known character start; `known` one past p means that
// p was found to be a trail byte before.
inline bool RewriteStage::IsInputStart(const uchar* t, std::size_t p, Cursor& c) const noexcept {
    if (p < c.known) {
        assert(p + 1 == c.known);
        return false;
    }
    std::size_t i = p;
    while (i > c.known && IsDBCSLeadByte(t[i - 1])) --i;
    const bool start = ((p - i) & 1) == 0;
    c.known = start ? p : p + 1;
    return start;
}

// Follows the rest's own character walk, while it runs out of step with the input's, up to `to`.
inline void RewriteStage::WalkRest(const uchar* t, std::size_t to, std::size_t end, bool final,
                                   Cursor& c) const noexcept {
    const FoldTables& folds = FFolds;
    while (!c.inSync && c.walk < to) {
        const std::size_t q = c.walk;  // a trail byte of the input, a character start of the rest
        c.known = std::max(c.known, q + 1);
        if (!IsDBCSLeadByte(folds.FoldTrail(t[q - 1], t[q]))) {
            c.inSync = true;
            c.sync = q + 1;
        } else if (q + 1 >= end) {
            c.walk = q + 2;  // the stream ends inside this character
        } else if (IsDBCSLeadByte(t[q + 1]) && (q + 2 < end || !final)) {
            c.walk =
                q + 2;  // the character of the rest ends on the input's next lead byte: still out of step
        } else {
            c.inSync = true;
            c.sync = q + 2;
        }
    }
}

// True when the input folded from p on (p a character start of the input or a trail byte) equals the
// upper-cased target; `after` receives the first character start of the input at or after the match.
inline bool RewriteStage::FoldedEquals(const uchar* t, std::size_t p, bool inputStart, std::size_t end,
                                       std::size_t& after) const noexcept {
    const FoldTables& folds = FFolds;
    const auto* target = reinterpret_cast<const uchar*>(FTarget.data());
    const std::size_t m = FTarget.size();
    std::size_t i = p, j = 0;
    if (!inputStart) {
        if (folds.FoldTrail(t[p - 1], t[p]) != target[0]) return false;
        i = p + 1;
        j = 1;
    }
    while (j < m) {
        const uchar b = t[i];
        if (!IsDBCSLeadByte(b)) {
            if (folds.single[b] != target[j]) return false;
            ++i;
            ++j;
        } else if (i + 1 >= end) {  // a lead byte that ends the text is a character of its own
            if (b != target[j]) return false;
            ++i;
            ++j;
        } else {
            const std::uint16_t f = folds.FoldPair(b, t[i + 1]);
            if ((f >> 8) != target[j]) return false;
            if (j + 1 < m && (f & 0xFF) != target[j + 1]) return false;
            i += 2;
            j += 2;
        }
    }
    after = i;
    return true;
}

std::size_t RewriteStage::Settle(const uchar* t, std::size_t base, std::size_t size, bool final,
                                 std::string& out, std::size_t maxIn, std::size_t maxOut, bool* passed,
                                 bool absent, std::vector<std::size_t>* spots) {
    assert(!absent || passed);
    if (FMulti) return SettleParts(t, base, size, final, out, maxIn, maxOut, passed, absent, spots);
    if (!absent && !FAnchorsChosen) ChooseAnchors(t + (FPos - base), size - (FPos - base));
    const FoldTables& folds = FFolds;
    const auto* target = reinterpret_cast<const uchar*>(FTarget.data());
    const std::size_t m = FTarget.size();
    const std::size_t end = size;
    std::size_t pos = FPos - base;
    Cursor c{FKnown - base, FInSync, FInSync ? std::max(FSync, FPos) - base : 0, FInSync ? 0 : FWalk - base};

    // Match starts below `limit` can be decided now: the whole target, and the byte after it (which
    // decides how a lead byte at its end folds), are in the data, or the stream ends.
    std::size_t limit = final ? (end >= m ? end - m + 1 : 0) : (end > m ? end - m : 0);
    bool toEnd = final;
    if (limit > pos && limit - pos > maxIn) {
        limit = pos + maxIn;
        toEnd = false;
    }
    const std::size_t outStart = out.size();
    CandidateScan scan(t, end, FAnchors);
    std::size_t x = pos;
    bool full = false;
    bool wrote = !passed;  // unmatched bytes are written out only once there is a match
    if (absent) x = limit;
    while (x < limit) {
        if (wrote && x - pos >= kFlushBlock) {
            out.append(reinterpret_cast<const char*>(t + pos), x - pos);
            pos = x;
            if (out.size() - outStart >= maxOut) {
                full = true;
                break;
            }
        }
        const std::size_t blockEnd = wrote ? std::min(limit, pos + kFlushBlock) : limit;
        const std::size_t p = scan.Next(x, blockEnd);
        if (p == blockEnd) {
            x = blockEnd;
            continue;
        }
        x = p + 1;
        // The byte at p can only stand for the target's first byte at a character start or as a
        // trail byte of the byte before it; that sorts out most candidates of a trail-byte value.
        bool quick = folds.CanBecomeAt(t[p], p ? t[p - 1] : 0, p == 0, target[0]);
        for (std::size_t j = 1; j < m && quick; ++j) quick = folds.CanBecome(t[p + j], target[j]);
        if (!quick) continue;
        WalkRest(t, p, end, final, c);
        const bool inputStart = IsInputStart(t, p, c);
        const bool restStart = c.inSync ? p >= c.sync && inputStart : c.walk == p;
        std::size_t after = 0;
        if (!restStart || !FoldedEquals(t, p, inputStart, end, after)) continue;

        out.append(reinterpret_cast<const char*>(t + pos), p - pos);
        if (spots) spots->push_back(out.size());
        out.append(FReplacement);
        wrote = true;
        ++FCount;
        pos = x = p + m;
        if (after == pos) {
            c.known = c.sync = pos;
            c.inSync = true;
        } else {  // the target ended in a lead byte whose trail byte begins the rest
            c.known = pos + 1;
            c.inSync = false;
            c.walk = pos;
        }
        if (out.size() - outStart >= maxOut) {
            full = true;
            break;
        }
    }
    if (!full) {
        const std::size_t to = toEnd ? end : std::max(pos, limit);
        if (wrote) out.append(reinterpret_cast<const char*>(t + pos), to - pos);
        pos = to;
    }
    if (passed) *passed = !wrote;
    if (pos < end) {
        // Bring the walks up to the position, so that the bytes before it can be dropped.
        WalkRest(t, pos, end, final, c);
        IsInputStart(t, pos, c);
    }
    FPos = base + pos;
    FKnown = base + c.known;
    FInSync = c.inSync;
    FSync = c.inSync ? base + std::max(c.sync, pos) : 0;
    FWalk = c.inSync ? 0 : base + c.walk;
    return FPos;
}

#ifdef KOTOBANE_HAVE_AVX2_PATH
// The first block of 32 places at or after x whose mask is not empty, as long as the block's bytes
// are in the data (up to `end`); false when none is. Bit i of the mask is set when the bytes at
// x + i, x + i + 1, ... (Depth of them) are each in the class of their place: the low four bits of a
// byte pick a row of eight bits, its high four bits one bit of that row.
template <int Depth>
__attribute__((target("avx2"))) bool FindClassBlock(const uchar* t, std::size_t& x, std::size_t limit,
                                                    std::size_t end, const ClassTables& tables,
                                                    const ClassTables& buckets, std::uint32_t& mask) {
    // One place alone has no groups to tell apart.
    constexpr bool kGroups = Depth > 1;
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                                          8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    __m256i low[Depth], high[Depth], groupLow[Depth], groupHigh[Depth];
    for (int k = 0; k < Depth; ++k) {
        low[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tables[k].data()));
        high[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tables[k].data() + 32));
        if constexpr (kGroups) {
            groupLow[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buckets[k].data()));
            groupHigh[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buckets[k].data() + 32));
        }
    }
    for (; x < limit && x + 32 + Depth <= end; x += 32) {
        __m256i all = _mm256_set1_epi8(-1);
        __m256i groups = _mm256_set1_epi8(-1);
        for (int k = 0; k < Depth; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + x + k));
            const __m256i lo = _mm256_and_si256(v, nibble);
            const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
            // The row of a byte of 80 or more is in the second table: the byte's top bit chooses.
            const __m256i row =
                _mm256_blendv_epi8(_mm256_shuffle_epi8(low[k], lo), _mm256_shuffle_epi8(high[k], lo), v);
            const __m256i bit = _mm256_shuffle_epi8(bits, hi);
            all = _mm256_and_si256(all, _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), bit));
            if constexpr (kGroups)
                groups = _mm256_and_si256(groups, _mm256_and_si256(_mm256_shuffle_epi8(groupLow[k], lo),
                                                                   _mm256_shuffle_epi8(groupHigh[k], hi)));
        }
        if constexpr (kGroups)
            all = _mm256_andnot_si256(_mm256_cmpeq_epi8(groups, _mm256_setzero_si256()), all);
        mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(all));
        if (mask) return true;
    }
    return false;
}
#endif

// The places of one settling call, in order, where a target of a stage of several pairs may begin
// (MultiSearch): blocks of 32 by their byte classes, then each place by its byte pair and, with eight
// bytes left, by the raw forms of the targets' first bytes.
class StartScan {
public:
    StartScan(const uchar* t, std::size_t end, const std::uint64_t* starts, std::size_t depth,
              const ClassTables& tables, const ClassTables& groups, const RawHeads& raw)
        : FText(t), FEnd(end), FStarts(starts), FDepth(depth), FTables(tables), FGroups(groups), FRaw(raw) {
#ifdef KOTOBANE_HAVE_AVX2_PATH
        FVector = HaveAvx2();
#endif
    }

    // The first place in [x, limit) whose first bytes may begin a target, `limit` when none; the byte
    // after every place below `limit` must be in the data. Places asked for never go back.
    __attribute__((always_inline)) std::size_t Next(std::size_t x, std::size_t limit) {
#ifdef KOTOBANE_HAVE_AVX2_PATH
        while (FVector && x < limit) {
            if (x < FAt || x >= FAt + 32) {
                std::size_t at = x;
                if (!Find(at, limit)) {
                    if (at >= limit) return limit;
                    x = at;
                    break;  // the rest is too near the end of the data for a block
                }
                FAt = at;
                x = std::max(x, at);
            }
            const std::uint32_t m = FMask >> (x - FAt);
            if (m == 0) {
                x = FAt + 32;
                continue;
            }
            x += static_cast<std::size_t>(__builtin_ctz(m));
            if (x >= limit) return limit;
            if (MayStart(x)) return x;
            ++x;
        }
#endif
        for (; x < limit; ++x)
            if (MayStart(x)) return x;
        return limit;
    }

private:
    bool MayStart(std::size_t p) const noexcept {
        const unsigned k = static_cast<unsigned>(FText[p]) << 8 | FText[p + 1];
        if (!((FStarts[k >> 6] >> (k & 63)) & 1)) return false;
        return p + 8 > FEnd || FRaw.May(FText + p);
    }
#ifdef KOTOBANE_HAVE_AVX2_PATH
    bool Find(std::size_t& x, std::size_t limit) {
        switch (FDepth) {
            case 1:
                return FindClassBlock<1>(FText, x, limit, FEnd, FTables, FGroups, FMask);
            case 2:
                return FindClassBlock<2>(FText, x, limit, FEnd, FTables, FGroups, FMask);
            default:
                return FindClassBlock<3>(FText, x, limit, FEnd, FTables, FGroups, FMask);
        }
    }
#endif

    const uchar* FText;
    std::size_t FEnd;
    const std::uint64_t* FStarts;
    std::size_t FDepth;
    const ClassTables& FTables;
    const ClassTables& FGroups;
    const RawHeads& FRaw;
    bool FVector = false;
    std::size_t FAt = kNone - 64;  // the block last found, 32 places from FAt
    std::uint32_t FMask = 0;
};

// Settle for a stage of several pairs: the same, with every target searched in one pass.
std::size_t RewriteStage::SettleParts(const uchar* t, std::size_t base, std::size_t size, bool final,
                                      std::string& out, std::size_t maxIn, std::size_t maxOut, bool* passed,
                                      bool absent, std::vector<std::size_t>* spots) {
    const MultiSearch& ms = *FMulti;
    const std::size_t end = size;
    std::size_t pos = FPos - base;
    Cursor c{FKnown - base, true, 0, 0};

    // As for one pair, with the longest target held back (and the byte after it); at the end of the
    // text, places up to where the shortest target still fits.
    std::size_t limit =
        final ? (end >= ms.shortest ? end - ms.shortest + 1 : 0) : (end > FLongest ? end - FLongest : 0);
    bool toEnd = final;
    if (limit > pos && limit - pos > maxIn) {
        limit = pos + maxIn;
        toEnd = false;
    }
    const auto* text = reinterpret_cast<const char*>(t);
    OutWriter w(out);
    const std::size_t outStart = w.Size();
    StartScan scan(t, end, ms.starts.data(), ms.depth, ms.classes, ms.buckets, ms.raw);
    std::size_t x = pos;
    bool full = false;
    bool wrote = !passed;
    if (absent) x = limit;
    while (x < limit) {
        if (wrote && x - pos >= kFlushBlock) {
            w.Append(text + pos, x - pos, end - pos);
            pos = x;
            if (w.Size() - outStart >= maxOut) {
                full = true;
                break;
            }
        }
        const std::size_t blockEnd = wrote ? std::min(limit, pos + kFlushBlock) : limit;
        // The last byte of the text has no byte after it: it is tried on its own.
        const std::size_t paired = std::min(blockEnd, end - 1);
        std::size_t p = x < paired ? scan.Next(x, paired) : paired;
        if (p == paired && paired == blockEnd) {
            x = blockEnd;
            continue;
        }
        x = p + 1;
        if (!IsInputStart(t, p, c)) continue;
        const std::size_t part = PartAt(t, p, end);
        if (part == kNone) continue;
        const MultiSearch::Emit& e = ms.emits[part];
        w.Append(text + pos, p - pos, end - pos);
        if (spots) spots->push_back(w.Size());
        w.Append(ms.replacements.data() + e.from, e.length, ms.replacements.size() - e.from);
        wrote = true;
        ++*e.count;
        pos = x = p + e.target;
        c.known = pos;
        if (w.Size() - outStart >= maxOut) {
            full = true;
            break;
        }
    }
    if (!full) {
        const std::size_t to = toEnd ? end : std::max(pos, limit);
        if (wrote) w.Append(text + pos, to - pos, end - pos);
        pos = to;
    }
    w.Close();
    if (passed) *passed = !wrote;
    if (pos < end) IsInputStart(t, pos, c);
    FPos = base + pos;
    FKnown = base + c.known;
    FInSync = true;
    FSync = FPos;
    FWalk = 0;
    return FPos;
}

namespace {

std::atomic<std::size_t>& PartsTogetherNow() {
    static std::atomic<std::size_t> pairs{RewriteStream::kPartsTogether};
    return pairs;
}

}  // namespace

RewriteStream::RewriteStream(const std::vector<ReplacePair>& pairs, std::size_t chunk, TextEncoding encoding)
    : FPairs(pairs.size()),
      FChunk(std::max<std::size_t>(chunk, 1)),
      FPresence(std::make_unique<PairPresence>()) {
    if (encoding == TextEncoding::Utf8) {
        const auto stages =
            std::count_if(pairs.begin(), pairs.end(), [](auto& p) { return !p.target.empty(); });
        FUtf8 = std::make_unique<Utf8Rewriter>(pairs, chunk == kDefaultChunk ? ChunkFor(stages) : FChunk,
                                               PartsTogetherNow());
        return;
    }
    AddStages(pairs);
    if (chunk == kDefaultChunk) FChunk = ChunkFor(FStages.size());
}

void RewriteStream::PartsTogether(std::size_t pairs) {
    PartsTogetherNow() = pairs ? pairs : kPartsTogether;
}

// One stage per run of pairs that cannot interact (IndependentRuns) when the run is long enough, one
// that searches all the run's targets in one pass; a stage per pair otherwise. A pair with a long
// target stays a stage of its own and cuts the list there: the analysis of which pairs interact keeps
// every beginning and end of every target, and a run never reaches across a stage of one pair anyway.
void RewriteStream::AddStages(const std::vector<ReplacePair>& pairs) {
    constexpr std::size_t kLongestTogether = 1024;
    const std::size_t together = std::max<std::size_t>(PartsTogetherNow(), 2);
    FStageOfPair.assign(pairs.size(), kNone);
    FPartOfPair.assign(pairs.size(), 0);
    const auto addAlone = [&](std::size_t i) {
        if (pairs[i].target.empty()) return;
        FStageOfPair[i] = FStages.size();
        FStages.push_back(std::make_unique<RewriteStage>(pairs[i].target, pairs[i].replacement));
    };
    // The pairs from `from` to `to`, cut into runs.
    const auto addPart = [&](std::size_t from, std::size_t to) {
        std::size_t targets = 0;
        for (std::size_t i = from; i < to; ++i) targets += pairs[i].target.empty() ? 0 : 1;
        if (targets < together) {
            for (std::size_t i = from; i < to; ++i) addAlone(i);
            return;
        }
        const std::vector<ReplacePair> part(pairs.begin() + static_cast<std::ptrdiff_t>(from),
                                            pairs.begin() + static_cast<std::ptrdiff_t>(to));
        for (const std::vector<std::size_t>& run : IndependentRuns(part)) {
            if (run.size() < together) {
                for (const std::size_t k : run) addAlone(from + k);
                continue;
            }
            std::vector<std::unique_ptr<RewriteStage>> parts;
            for (const std::size_t k : run) {
                const std::size_t i = from + k;
                FStageOfPair[i] = FStages.size();
                FPartOfPair[i] = parts.size();
                parts.push_back(std::make_unique<RewriteStage>(pairs[i].target, pairs[i].replacement));
            }
            FStages.push_back(std::make_unique<RewriteStage>(std::move(parts)));
        }
    };
    std::size_t from = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].target.size() <= kLongestTogether) continue;
        addPart(from, i);
        addAlone(i);
        from = i + 1;
    }
    addPart(from, pairs.size());
}

// The default piece grows with a long list: each stage costs a little for every piece, even one that
// it hands on unsearched, while the work buffers stay far below the memory of the stages themselves.
std::size_t RewriteStream::ChunkFor(std::size_t stages) {
    constexpr std::size_t kBytesPerStage = 32;
    constexpr std::size_t kLargestChunk = 256 * 1024;
    return std::clamp(stages * kBytesPerStage, kDefaultChunk, kLargestChunk);
}

RewriteStream RewriteStream::FromLines(const std::vector<std::string>& pairLines, std::size_t chunk,
                                       TextEncoding encoding) {
    std::vector<ReplacePair> pairs(pairLines.size());
    for (std::size_t i = 0; i < pairLines.size(); ++i) pairs[i] = SplitPairLine(pairLines[i], encoding);
    return RewriteStream(pairs, chunk, encoding);
}

void RewriteStream::Reset() {
    if (FUtf8) return FUtf8->Reset();
    for (const auto& stage : FStages) stage->Restart();
    FWork[0].clear();
    FWork[1].clear();
    FOut.clear();
    FFinal = FFinished = false;
    FFilterOn = FFilterWanted;
    FTrialPieces = FTrialSkips = FRestPieces = 0;
    FSpots.clear();
}

RewriteStream::RewriteStream(RewriteStream&&) noexcept = default;
RewriteStream& RewriteStream::operator=(RewriteStream&&) noexcept = default;
RewriteStream::~RewriteStream() = default;

std::vector<std::size_t> RewriteStream::Counts() const {
    if (FUtf8) return FUtf8->Counts();
    std::vector<std::size_t> counts(FPairs, 0);
    for (std::size_t i = 0; i < FPairs; ++i)
        if (FStageOfPair[i] != kNone) counts[i] = FStages[FStageOfPair[i]]->Count(FPartOfPair[i]);
    return counts;
}

void RewriteStream::Write(std::string_view bytes, const Sink& sink) {
    assert(!FFinished);
    if (FUtf8) return FUtf8->Write(bytes, sink);
    if (FStages.empty()) {
        if (!bytes.empty()) sink(bytes);
        return;
    }
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), FChunk);
        Run(0, View{bytes.data(), n, kOutside}, &sink, nullptr);
        bytes.remove_prefix(n);
    }
}

void RewriteStream::Finish(const Sink& sink) {
    if (FUtf8) return FUtf8->Finish(sink);
    if (FFinished) return;
    FFinished = true;
    if (FStages.empty()) return;
    FFinal = true;
    Run(0, View{}, &sink, nullptr);
    if (!FOut.empty()) sink(FOut);
    FOut.clear();
}

void RewriteStream::Emit(const View& bytes, const Sink* sink, std::string* direct) {
    if (direct) {
        direct->append(bytes.data, bytes.size);
    } else if (FOut.empty() && bytes.size >= FChunk) {
        (*sink)(std::string_view(bytes.data, bytes.size));
    } else {
        FOut.append(bytes.data, bytes.size);
        if (FOut.size() >= FChunk) {
            (*sink)(FOut);
            FOut.clear();
        }
    }
}

// Takes bytes through the stages from `from` on. Two work buffers serve every stage in turn, so
// that what moves down the cascade stays in the processor's cache: a stage reads one and writes the
// other. A stage that makes no replacement in a piece hands its input on as it stands, not copied.
// The bytes a stage keeps back go in front of its next piece, in the room left before it. A stage
// writes no more than a few chunks at a time; one that stops early is run again, on what it kept,
// once its output has gone down the cascade, so that memory stays within a few chunks per stage.
//
// A stage whose target cannot occur in its input (see PairPresence) settles it without searching.
// The presence table is built over the piece as it enters the cascade; what a stage hands on is made
// of its input and its replacements, so the table stays whole when the pairs of the bytes the stage
// kept, and those around each replacement, are added.
void RewriteStream::PrepareFilter(const char* sample, std::size_t size) {
    FFilterReady = true;
    FFilterOn = FStages.size() >= kFilterStages;
    FFilterWanted = FFilterOn;
    if (!FFilterOn) return;
    std::vector<std::uint32_t> freq(65536, 0);
    const auto* t = reinterpret_cast<const uchar*>(sample);
    for (std::size_t j = 1; j < std::min(size, kPairSample); ++j) ++freq[t[j - 1] << 8 | t[j]];
    for (const auto& stage : FStages) stage->ChooseKeys(freq);
}

// Whether the next piece goes through the filter; see kFilterTrial.
void RewriteStream::JudgeFilter() {
    if (!FFilterWanted) return;
    if (FFilterOn && ++FTrialPieces == kFilterTrial) {
        if (FTrialSkips < kFilterTrial * kFilterStages / 2) FRestPieces = kFilterRest;
        FTrialPieces = FTrialSkips = 0;
    }
    FFilterOn = FRestPieces == 0;
    if (FRestPieces) --FRestPieces;
}

void RewriteStream::Run(std::size_t from, View cur, const Sink* sink, std::string* direct, bool pairsKnown) {
    const std::size_t n = FStages.size();
    if (!FFilterReady) PrepareFilter(cur.data, cur.size);
    if (!pairsKnown) JudgeFilter();
    if (!pairsKnown && FFilterOn) {
        FPresence->Clear();
        FPresence->Add(cur.data, cur.size);
    }
    std::vector<std::size_t> again;
    std::size_t i = from;
    for (;;) {
        if (i == n) {
            if (cur.size) Emit(cur, sink, direct);
            if (again.empty()) return;
            i = again.back();
            again.pop_back();
            cur = View{};
            continue;
        }
        RewriteStage& s = *FStages[i];
        if (s.FDone) {
            cur = View{};
            ++i;
            continue;
        }
        const bool fin = FFinal && (i == 0 || FStages[i - 1]->FDone);

        // The stage's input in one piece: what it kept, then `cur`.
        const char* in = nullptr;
        std::size_t inSize = 0;
        int inBuf = kOutside;
        const std::size_t keep = s.CarrySize();
        if (keep == 0) {
            in = cur.data;
            inSize = cur.size;
            inBuf = cur.buf;
        } else if (cur.size == 0) {
            in = s.CarryData();
            inSize = keep;
            inBuf = kCarry;
        } else if (keep > FChunk) {
            // A long target keeps a long carry: the piece joins it there, rather than the carry being
            // copied in front of every piece.
            s.FCarry.append(cur.data, cur.size);
            in = s.CarryData();
            inSize = s.CarrySize();
            inBuf = kCarry;
        } else if (cur.buf >= 0 && static_cast<std::size_t>(cur.data - FWork[cur.buf].data()) >= keep) {
            char* at = FWork[cur.buf].data() + (cur.data - FWork[cur.buf].data()) - keep;
            std::memcpy(at, s.CarryData(), keep);
            in = at;
            inSize = keep + cur.size;
            inBuf = cur.buf;
        } else {
            const int b = cur.buf == 0 ? 1 : 0;
            std::string& w = FWork[b];
            w.resize(kHeadroom);
            w.append(s.CarryData(), keep);
            w.append(cur.data, cur.size);
            in = w.data() + kHeadroom;
            inSize = w.size() - kHeadroom;
            inBuf = b;
        }
        if (inSize == 0) {  // nothing yet
            s.FDone = fin;
            cur = View{};
            ++i;
            continue;
        }
        const int outBuf = inBuf == 0 ? 1 : 0;
        // The last stage of a whole text settles straight into the result.
        const bool last = direct && i + 1 == n;
        std::string& out = last ? *direct : FWork[outBuf];
        if (!last) out.resize(kHeadroom);

        const std::size_t base = s.FCarryBase;
        const std::size_t before = s.Position();
        bool passed = false;
        const auto* data = reinterpret_cast<const uchar*>(in);
        // Settling in place over what the stage kept cannot hand that on uncopied: it is about to go.
        const bool inPlace = inBuf != kCarry;
        // In place, the input is what the stage kept (`keep` bytes), then the piece.
        const bool absent = FFilterOn && inPlace && !s.MayOccur(*FPresence, data, keep, inSize);
        FTrialSkips += absent;
        // The places of the replacements are wanted only to keep the presence table whole.
        FSpots.clear();
        s.Settle(data, base, inSize, fin, out, kNone, 2 * FChunk, inPlace ? &passed : nullptr, absent,
                 FFilterOn && !last ? &FSpots : nullptr);
        const std::size_t after = s.Position();
        if (last) {
            if (passed) direct->append(in + (before - base), after - before);
            cur = View{};
        } else if (passed) {
            cur = View{in + (before - base), after - before, inBuf};
        } else {
            cur = View{out.data() + kHeadroom, out.size() - kHeadroom, outBuf};
        }
        if (last) {
            // No stage after it looks at the presence table.
        } else if (FFilterOn && !inPlace) {
            FPresence->Clear();
            FPresence->Add(cur.data, cur.size);
        } else if (FFilterOn) {
            FPresence->Add(in, std::min(keep + kQuadReach, inSize));
            const std::size_t length = s.ReplacementLength();
            for (const std::size_t at : FSpots) {
                const std::size_t lo = std::max(kHeadroom + kQuadReach, at) - kQuadReach;
                const std::size_t hi = std::min(out.size(), at + length + kQuadReach);
                FPresence->Add(out.data() + lo, hi - lo);
            }
        }
        const std::size_t rest = base + inSize - after;
        s.KeepRest(data, base, inSize);
        if (fin && rest == 0)
            s.FDone = true;
        else if (rest > (fin ? 0 : s.TargetLength()))
            again.push_back(i);  // stopped at the output limit
        ++i;
    }
}

void RewriteStream::RewriteAll(std::string_view text, const std::vector<ReplacePair>& pairs, std::string& out,
                               std::vector<std::size_t>* counts, std::size_t chunk, TextEncoding encoding) {
    RewriteStream stream(pairs, chunk, encoding);
    if (!stream.FUtf8 && !text.empty() && stream.FStages.size() == 1 && !stream.FStages[0]->HasParts()) {
        const std::size_t pair = std::find(stream.FStageOfPair.begin(), stream.FStageOfPair.end(), 0) -
                                 stream.FStageOfPair.begin();
        std::size_t made = 0;
        if (fastreplace::ReplaceAll(text, pairs[pair].target, pairs[pair].replacement, out, made)) {
            if (counts) {
                counts->assign(pairs.size(), 0);
                (*counts)[pair] = made;
            }
            return;
        }
    }
    stream.RewriteWhole(text, out);
    if (counts) *counts = stream.Counts();
}

void RewriteStream::RewriteWhole(std::string_view text, std::string& out) {
    Reset();
    if (FUtf8) return FUtf8->RewriteAll(text, out);
    const auto* data = reinterpret_cast<const uchar*>(text.data());
    const std::size_t n = FStages.size();
    if (n == 0 || text.empty()) {
        out.append(text);
    } else if (n == 1) {
        // One pass over the text in place, the output built as the matches are found. Room for the
        // text's own length and some growth costs only address space until it is written.
        const bool parts = FStages[0]->HasParts();
        out.reserve(out.size() + text.size() + (parts ? text.size() / 2 : text.size() / 8));
        FStages[0]->Settle(data, 0, text.size(), true, out, kNone, kNone);
    } else {
        // The first stage reads the text in place, a chunk at a time; the rest run behind it. Room
        // for some growth costs only address space until it is written.
        out.reserve(out.size() + text.size() + text.size() / 2 + FChunk);
        FFinal = true;
        RewriteStage& first = *FStages[0];
        std::string& work = FWork[0];
        if (!FFilterReady) PrepareFilter(text.data(), text.size());
        PairPresence& presence = *FPresence;
        while (!first.FDone) {
            work.resize(kHeadroom);
            const std::size_t before = first.Position();
            // The first stage settles at most a chunk, whose matches end before `reach`.
            const std::size_t reach = std::min(text.size(), before + FChunk + first.TargetLength() + 1);
            bool absent = false;
            JudgeFilter();
            if (FFilterOn) {
                presence.Clear();
                presence.Add(text.data() + before, reach - before);
                absent = !first.MayOccur(presence, data + before, 0, reach - before);
            }
            bool passed = false;
            FSpots.clear();
            first.Settle(data, 0, text.size(), true, work, FChunk, 2 * FChunk, &passed, absent,
                         FFilterOn ? &FSpots : nullptr);
            const std::size_t after = first.Position();
            if (after == text.size()) first.FDone = true;
            const std::size_t length = first.ReplacementLength();
            for (const std::size_t at : FSpots) {
                if (!FFilterOn) break;
                const std::size_t lo = std::max(kHeadroom + kQuadReach, at) - kQuadReach;
                const std::size_t hi = std::min(work.size(), at + length + kQuadReach);
                presence.Add(work.data() + lo, hi - lo);
            }
            Run(1,
                passed ? View{text.data() + before, after - before, kOutside}
                       : View{work.data() + kHeadroom, work.size() - kHeadroom, 0},
                nullptr, &out, true);
        }
    }
    FFinished = true;
}

}  // namespace kotobane
