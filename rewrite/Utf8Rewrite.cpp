#include "rewrite/Utf8Rewrite.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KOTOBANE_UTF8_VECTORS 1
#endif

#include "rewrite/FastReplace.h"
#include "textutil/TextEncoding.h"
#include "textutil/Utf8Text.h"

namespace kotobane {

namespace {

using uchar = unsigned char;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

bool IsContinuation(uchar b) {
    return b >= 0x80 && b <= 0xBF;
}

#ifdef KOTOBANE_UTF8_VECTORS
// The first p in [p, end) whose byte is in the set of `table` (the low four bits of a byte pick a row,
// one for bytes below 80 and one for the others, its high four bits one bit of the row), 64 places at a
// time; where it stopped searching when it found nothing.
__attribute__((target("avx2,bmi"))) std::size_t FindInSet32(const uchar* d, std::size_t p, std::size_t end,
                                                            const std::array<uchar, 48>& table, bool& found) {
    const __m256i low =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&table[0])));
    const __m256i high =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&table[16])));
    const __m256i bits =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&table[32])));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const auto hits = [&](std::size_t at) __attribute__((always_inline, target("avx2"))) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + at));
        const __m256i lo = _mm256_and_si256(b, nibble);
        const __m256i row =
            _mm256_blendv_epi8(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, lo), b);
        const __m256i bit = _mm256_shuffle_epi8(bits, _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble));
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(row, bit), bit)));
    };
    for (; p + 64 <= end; p += 64) {
        const std::uint64_t mask = hits(p) | std::uint64_t{hits(p + 32)} << 32;
        if (mask != 0) {
            found = true;
            return p + _tzcnt_u64(mask);
        }
    }
    found = false;
    return p;
}

// FindCandidate with 32-byte vectors, 64 places at a time; returns where it stopped searching (end,
// or the first place that is left to the bytewise search) when it found nothing.
__attribute__((target("avx2,bmi"))) std::size_t FindCandidate32(const uchar* d, std::size_t p,
                                                                std::size_t end, std::size_t k1,
                                                                std::array<uchar, 2> v1, std::size_t k2,
                                                                std::array<uchar, 2> v2, bool& found) {
    const __m256i a1 = _mm256_set1_epi8(static_cast<char>(v1[0])),
                  b1 = _mm256_set1_epi8(static_cast<char>(v1[1]));
    const __m256i a2 = _mm256_set1_epi8(static_cast<char>(v2[0])),
                  b2 = _mm256_set1_epi8(static_cast<char>(v2[1]));
    const auto hits = [&](std::size_t at) __attribute__((always_inline, target("avx2"))) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + at + k1));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + at + k2));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, a1), _mm256_cmpeq_epi8(x, b1)),
                             _mm256_or_si256(_mm256_cmpeq_epi8(y, a2), _mm256_cmpeq_epi8(y, b2)))));
    };
    for (; p + 64 <= end; p += 64) {
        const std::uint64_t mask = hits(p) | std::uint64_t{hits(p + 32)} << 32;
        if (mask != 0) {
            found = true;
            return p + _tzcnt_u64(mask);
        }
    }
    found = false;
    return p;
}
#endif

// The first p in [from, end) whose bytes at p + k1 and p + k2 are each one of the two values given for
// that position; end when there is none. Every byte read lies before end + max(k1, k2).
std::size_t FindCandidate(const uchar* d, std::size_t from, std::size_t end, std::size_t k1,
                          std::array<uchar, 2> v1, std::size_t k2, std::array<uchar, 2> v2, bool wide) {
    std::size_t p = from;
#ifdef KOTOBANE_UTF8_VECTORS
    if (wide) {
        bool found = false;
        p = FindCandidate32(d, p, end, k1, v1, k2, v2, found);
        if (found) return p;
    }
#else
    (void)wide;
#endif
#if defined(__SSE2__)
    const __m128i a1 = _mm_set1_epi8(static_cast<char>(v1[0])), b1 = _mm_set1_epi8(static_cast<char>(v1[1]));
    const __m128i a2 = _mm_set1_epi8(static_cast<char>(v2[0])), b2 = _mm_set1_epi8(static_cast<char>(v2[1]));
    const auto hits = [&](std::size_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at + k1));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at + k2));
        return _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(x, a1), _mm_cmpeq_epi8(x, b1)),
                             _mm_or_si128(_mm_cmpeq_epi8(y, a2), _mm_cmpeq_epi8(y, b2)));
    };
    for (; p + 32 <= end; p += 32) {
        const __m128i h0 = hits(p), h1 = hits(p + 16);
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(h0)) | static_cast<unsigned>(_mm_movemask_epi8(h1)) << 16;
        if (mask != 0) return p + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; p < end; ++p) {
        const uchar x = d[p + k1], y = d[p + k2];
        if ((x == v1[0] || x == v1[1]) && (y == v2[0] || y == v2[1])) return p;
    }
    return end;
}

// Whether a text is made of well-formed characters only.
bool WellFormed(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8CharLengthAt(s, i);
        if (n == 1 && static_cast<uchar>(s[i]) >= 0x80) return false;
        i += n;
    }
    return true;
}

// The first `length` (1 to 4) bytes of a folded text as a key, with the length.
std::uint64_t Key(const uchar* folded, std::size_t length) {
    std::uint64_t key = length;
    for (std::size_t i = 0; i < length; ++i) key |= std::uint64_t{folded[i]} << (8 * (i + 1));
    return key;
}

// Whether an end of `a` (shorter than both) is the start of `b`.
bool EndBegins(std::string_view a, std::string_view b) {
    for (std::size_t k = 1; k < std::min(a.size(), b.size()); ++k)
        if (a.substr(a.size() - k) == b.substr(0, k)) return true;
    return false;
}

// Whether two pairs of well-formed characters, `earlier` before `later`, can interact (see
// Utf8RunsOfPairs), on their folded targets and the folded earlier replacement.
bool MayInteract(const std::string& earlierTarget, const std::string& earlierReplacement,
                 const std::string& laterTarget) {
    if (earlierTarget.find(laterTarget) != std::string::npos ||
        laterTarget.find(earlierTarget) != std::string::npos || EndBegins(earlierTarget, laterTarget) ||
        EndBegins(laterTarget, earlierTarget))
        return true;
    for (std::size_t i = 0; i < earlierReplacement.size();) {
        const std::size_t n = Utf8CharLengthAt(earlierReplacement, i);
        const std::string_view c = std::string_view(earlierReplacement).substr(i, n);
        for (std::size_t j = 0; j < laterTarget.size(); j += Utf8CharLengthAt(laterTarget, j))
            if (std::string_view(laterTarget).substr(j, n) == c) return true;
        i += n;
    }
    return false;
}

}  // namespace

std::vector<std::vector<std::size_t>> Utf8RunsOfPairs(const std::vector<ReplacePair>& pairs) {
    constexpr std::size_t kLongestTogether = 1024;  // a longer target is held back as a stage of its own
    std::vector<std::vector<std::size_t>> runs;
    std::vector<std::pair<std::string, std::string>> folded;  // of the pairs of the last run
    bool open = false;                                        // the last run may take more pairs
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const ReplacePair& pair = pairs[i];
        if (pair.target.empty()) continue;
        const bool joins = pair.target.size() <= kLongestTogether && !pair.replacement.empty() &&
                           WellFormed(pair.target) && WellFormed(pair.replacement);
        if (!joins) {
            runs.push_back({i});
            open = false;
            continue;
        }
        std::string target = Utf8CaseFold(pair.target);
        bool fits = open;
        for (std::size_t k = 0; fits && k < folded.size(); ++k)
            fits = !MayInteract(folded[k].first, folded[k].second, target);
        if (!fits) {
            runs.emplace_back();
            folded.clear();
            open = true;
        }
        runs.back().push_back(i);
        folded.emplace_back(std::move(target), Utf8CaseFold(pair.replacement));
    }
    return runs;
}

Utf8Stage::Utf8Stage(const std::vector<ReplacePair>& run) : FWide(fastreplace::UsableVectors() >= 1) {
    FShortest = std::numeric_limits<std::size_t>::max();
    for (const ReplacePair& pair : run) {
        Part part{Utf8CaseFold(pair.target), pair.replacement, 0};
        const auto* t = reinterpret_cast<const uchar*>(part.target.data());
        const std::size_t m = part.target.size();
        FLongest = std::max(FLongest, m);
        FShortest = std::min(FShortest, m);
        const std::size_t keyLength = std::min<std::size_t>(m, 4);
        FKeys.emplace_back(Key(t, keyLength), static_cast<std::uint32_t>(FParts.size()));
        if (std::find(FKeyLengths.begin(), FKeyLengths.end(), keyLength) == FKeyLengths.end())
            FKeyLengths.push_back(keyLength);
        // The text bytes the first two bytes can be: those of the two forms of the characters there.
        const std::size_t n = Utf8CharLengthAt(part.target, 0);
        uchar other[4];
        const bool unfolds = Utf8UnfoldChar(t, n, other);
        FFirst[t[0]] = true;
        if (unfolds) FFirst[other[0]] = true;
        if (m >= 2) {
            FSecond[t[1]] = true;
            uchar second[4];
            if (n >= 2 && unfolds)
                FSecond[other[1]] = true;
            else if (n == 1 && Utf8UnfoldChar(t + 1, Utf8CharLengthAt(part.target, 1), second))
                FSecond[second[0]] = true;
        }
        FParts.push_back(std::move(part));
    }
    std::sort(FKeys.begin(), FKeys.end());
    for (int b = 0; b < 256; ++b) {
        if (!FFirst[b]) continue;
        FFirstTable[(b >= 0x80 ? 16 : 0) + (b & 15)] |= static_cast<uchar>(1u << ((b >> 4) & 7));
    }
    for (int h = 0; h < 16; ++h) FFirstTable[32 + h] = static_cast<uchar>(1u << (h & 7));
}

Utf8Stage::Utf8Stage(std::string_view target, std::string_view replacement)
    : FTarget(Utf8CaseFold(target)), FReplacement(replacement), FWide(fastreplace::UsableVectors() >= 1) {
    FLongest = FTarget.size();
    const auto* t = reinterpret_cast<const uchar*>(FTarget.data());
    FValues.resize(FTarget.size());
    for (std::size_t j = 0; j < FTarget.size();) {
        const std::size_t n = Utf8CharLengthAt(FTarget, j);
        uchar other[4];
        const bool unfolds = Utf8UnfoldChar(t + j, n, other);
        for (std::size_t i = 0; i < n; ++i) FValues[j + i] = {t[j + i], unfolds ? other[i] : t[j + i]};
        if (n == 1 && t[j] >= 0x80) FNeed = 3;  // an invalid byte: alone only by the bytes after it
        j += n;
    }
    FNeedsBefore = !FTarget.empty() && IsContinuation(t[0]);
}

void Utf8Stage::ChooseAnchor(const std::array<std::uint32_t, 256>& frequency) {
    constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t best = kNever, second = kNever;
    FAnchor = FAnchor2 = 0;
    for (std::size_t i = 0; i < FValues.size(); ++i) {
        const auto [a, b] = FValues[i];
        const std::uint64_t cost = std::uint64_t{frequency[a]} + (a == b ? 0 : frequency[b]);
        if (cost < best) {
            second = best;
            FAnchor2 = FAnchor;
            best = cost;
            FAnchor = i;
        } else if (cost < second) {
            second = cost;
            FAnchor2 = i;
        }
    }
}

bool Utf8Stage::ReplaceWhole(std::string_view text, std::string& out) {
    std::size_t made = 0;
    if (!FHeld.empty() || !FParts.empty() ||
        !fastreplace::ReplaceAll(text, FTarget, FReplacement, out, made, TextEncoding::Utf8))
        return false;
    FCount += made;
    return true;
}

void Utf8Stage::Restart() {
    FCount = 0;
    for (Part& part : FParts) part.count = 0;
    FHeld.clear();
    FBefore = Before{};
}

// Whether the target may begin at `at` as far as the bytes up to `size` tell.
bool Utf8Stage::MayBegin(const uchar* d, std::size_t size, std::size_t at) const {
    for (std::size_t i = 0; i < FValues.size() && at + i < size; ++i)
        if (d[at + i] != FValues[i][0] && d[at + i] != FValues[i][1]) return false;
    return true;
}

std::size_t Utf8Stage::NextCandidate(const uchar* d, std::size_t size, std::size_t from,
                                     std::size_t end) const {
    while (from < end) {
        const std::size_t at =
            FindCandidate(d, from, end, FAnchor, FValues[FAnchor], FAnchor2, FValues[FAnchor2], FWide);
        if (at == end) return kNone;
        if (MayBegin(d, size, at)) return at;
        from = at + 1;
    }
    return kNone;
}

bool Utf8Stage::Matches(const uchar* d, std::size_t size, std::size_t at, const Before& before,
                        std::string_view target) const {
    if (FNeedsBefore && IsContinuation(d[at])) {
        // Inside a character that began before it? Look at up to three bytes either side.
        uchar w[10];
        std::size_t n = 0;
        const std::size_t back = std::min<std::size_t>(at, 3);
        for (std::size_t i = before.size - std::min(before.size, 3 - back); i < before.size; ++i)
            w[n++] = before.bytes[i];
        for (std::size_t i = at - back; i < std::min(size, at + 4); ++i) w[n++] = d[i];
        const std::size_t pos = n - (std::min(size, at + 4) - at);
        if (!Utf8IsBoundary(std::string_view(reinterpret_cast<const char*>(w), n), pos)) return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(d), size);
    const auto* t = reinterpret_cast<const uchar*>(target.data());
    for (std::size_t j = 0; j < target.size();) {
        const uchar b = d[at + j];
        if (b < 0x80) {  // ASCII, the most of most texts
            if ((b >= 'a' && b <= 'z' ? b - 0x20 : b) != t[j]) return false;
            ++j;
            continue;
        }
        const std::size_t n = Utf8CharLengthAt(text, at + j);
        if (j + n > target.size()) return false;
        uchar folded[4];
        Utf8FoldChar(d + at + j, n, folded);
        for (std::size_t i = 0; i < n; ++i)
            if (folded[i] != t[j + i]) return false;
        j += n;
    }
    return true;
}

// The part of a run whose target matches at `at`, found by the first bytes of the folded text there;
// kNone for none. (At most one can: no target of a run holds another.)
std::size_t Utf8Stage::PartAt(const uchar* d, std::size_t size, std::size_t at, const Before& before) const {
    const std::string_view text(reinterpret_cast<const char*>(d), size);
    uchar folded[8];
    std::size_t have = 0;
    for (std::size_t i = at; have < 4 && i < size;) {
        const std::size_t n = Utf8CharLengthAt(text, i);
        Utf8FoldChar(d + i, n, folded + have);
        have += n;
        i += n;
    }
    for (const std::size_t length : FKeyLengths) {
        if (length > have) continue;
        const std::uint64_t key = Key(folded, length);
        for (auto it = std::lower_bound(FKeys.begin(), FKeys.end(), std::make_pair(key, std::uint32_t{0}));
             it != FKeys.end() && it->first == key; ++it) {
            const std::string& target = FParts[it->second].target;
            if (at + target.size() <= size && Matches(d, size, at, before, target)) return it->second;
        }
    }
    return kNone;
}

// Whether a target of the run may begin at `at` as far as its first two bytes tell.
bool Utf8Stage::MayBeginPart(const uchar* d, std::size_t size, std::size_t at) const {
    return FFirst[d[at]] && (FShortest < 2 || at + 1 >= size || FSecond[d[at + 1]]);
}

std::size_t Utf8Stage::NextPartCandidate(const uchar* d, std::size_t size, std::size_t from,
                                         std::size_t end) const {
    std::size_t p = from;
    for (;;) {
#ifdef KOTOBANE_UTF8_VECTORS
        if (FWide) {
            bool found = false;
            p = FindInSet32(d, p, end, FFirstTable, found);
        }
#endif
        while (p < end && !FFirst[d[p]]) ++p;
        if (p >= end) return kNone;
        if (FShortest < 2 || (p + 1 < size && FSecond[d[p + 1]])) return p;
        ++p;
    }
}

// Decides the matches that begin before `limit` (into FMatches) and returns how far the input is
// settled: up to the first place that the bytes so far cannot decide, or past the last match.
std::size_t Utf8Stage::Settle(const uchar* d, std::size_t size, std::size_t limit, bool final,
                              const Before& before) {
    const bool run = !FParts.empty();
    const std::size_t m = FLongest;
    const std::size_t lastStart = size >= m ? size - m + 1 : 0;  // starts with the whole target in the data
    const std::size_t decided =
        final ? (run ? size : lastStart) : (size >= m + FNeed ? size - m - FNeed + 1 : 0);
    const std::size_t end = std::min(limit, decided);
    std::size_t p = 0;
    for (;;) {
        const std::size_t at = run ? NextPartCandidate(d, size, p, end) : NextCandidate(d, size, p, end);
        if (at == kNone) break;
        const std::size_t part = run                                     ? PartAt(d, size, at, before)
                                 : Matches(d, size, at, before, FTarget) ? 0
                                                                         : kNone;
        if (part != kNone) {
            FMatches.push_back(at);
            if (run) FMatchParts.push_back(static_cast<std::uint32_t>(part));
            p = at + (run ? FParts[part].target.size() : m);
        } else {
            p = at + 1;
        }
    }
    const std::size_t bound = std::min(limit, size);
    std::size_t stop = std::max(p, end);
    if (final) return std::max(stop, bound);
    while (stop < bound && !(run ? MayBeginPart(d, size, stop) : MayBegin(d, size, stop))) ++stop;
    return std::max(p, stop);
}

void Utf8Stage::Emit(const uchar* d, std::size_t from, std::size_t stop, std::string& out) const {
    const char* s = reinterpret_cast<const char*>(d);
    for (std::size_t i = 0; i < FMatches.size(); ++i) {
        const std::size_t at = FMatches[i];
        const bool run = !FParts.empty();
        out.append(s + from, at - from).append(run ? FParts[FMatchParts[i]].replacement : FReplacement);
        from = at + (run ? FParts[FMatchParts[i]].target.size() : FTarget.size());
    }
    if (stop > from) out.append(s + from, stop - from);
}

// Counts the matches just decided.
void Utf8Stage::Tally() {
    FCount += FMatches.size();
    for (const std::uint32_t part : FMatchParts) ++FParts[part].count;
}

Utf8Stage::Before Utf8Stage::After(const Before& before, const uchar* d, std::size_t size) {
    Before next;
    uchar all[3 + 3];
    std::size_t n = 0;
    for (std::size_t i = 0; i < before.size; ++i) all[n++] = before.bytes[i];
    for (std::size_t i = size - std::min<std::size_t>(size, 3); i < size; ++i) all[n++] = d[i];
    next.size = std::min<std::size_t>(n, 3);
    std::memcpy(next.bytes, all + n - next.size, next.size);
    return next;
}

bool Utf8Stage::Process(std::string_view in, bool final, std::string& out, std::string_view* passed) {
    const auto* d = reinterpret_cast<const uchar*>(in.data());
    FMatches.clear();
    FMatchParts.clear();
    std::size_t from = 0;
    Before before = FBefore;
    const bool held = !FHeld.empty();
    if (held) {
        // The held bytes with as much of the piece as a match that begins in them could need.
        const std::size_t take = std::min(in.size(), FLongest + FNeed);
        FSeam.assign(FHeld).append(in.substr(0, take));
        const auto* s = reinterpret_cast<const uchar*>(FSeam.data());
        const std::size_t stop = Settle(s, FSeam.size(), FHeld.size(), final && take == in.size(), before);
        Emit(s, 0, std::min(stop, FSeam.size()), out);
        Tally();
        FMatches.clear();
        FMatchParts.clear();
        if (stop < FHeld.size()) {  // the piece was too short to decide them
            FBefore = After(before, s, stop);
            FHeld.assign(FSeam, stop);
            return false;
        }
        before = After(before, s, stop);
        from = stop - FHeld.size();
        FHeld.clear();
    }
    const std::size_t stop = from + Settle(d + from, in.size() - from, in.size() - from, final, before);
    for (std::size_t& at : FMatches) at += from;
    Tally();
    const bool pass = passed != nullptr && !held && FMatches.empty();
    if (pass)
        *passed = in.substr(0, stop);
    else
        Emit(d, from, stop, out);
    if (FNeedsBefore) FBefore = After(before, d + from, stop - from);
    FHeld.assign(in.substr(stop));
    return pass;
}

Utf8Rewriter::Utf8Rewriter(const std::vector<ReplacePair>& pairs, std::size_t chunk, std::size_t together)
    : FStageOfPair(pairs.size(), kNone),
      FPartOfPair(pairs.size(), 0),
      FChunk(std::max<std::size_t>(chunk, 1)) {
    for (const std::vector<std::size_t>& run : Utf8RunsOfPairs(pairs)) {
        if (run.size() < std::max<std::size_t>(together, 2)) {
            for (const std::size_t i : run) {
                FStageOfPair[i] = FStages.size();
                FStages.emplace_back(pairs[i].target, pairs[i].replacement);
            }
            continue;
        }
        std::vector<ReplacePair> parts;
        for (const std::size_t i : run) {
            FStageOfPair[i] = FStages.size();
            FPartOfPair[i] = parts.size();
            parts.push_back(pairs[i]);
        }
        FStages.emplace_back(parts);
    }
}

std::vector<std::size_t> Utf8Rewriter::Counts() const {
    std::vector<std::size_t> counts(FStageOfPair.size(), 0);
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (FStageOfPair[i] != kNone) counts[i] = FStages[FStageOfPair[i]].Count(FPartOfPair[i]);
    return counts;
}

void Utf8Rewriter::Reset() {
    for (Utf8Stage& stage : FStages) stage.Restart();
    FFinished = false;
}

// Each stage searches by the byte of its target that is rarest in samples of the text (its start,
// middle and end).
void Utf8Rewriter::Choose(std::string_view text) {
    if (FChosen || FStages.empty() || text.empty()) return;
    FChosen = true;
    std::array<std::uint32_t, 256> frequency{};
    constexpr std::size_t kSample = 4096;
    const auto count = [&](std::size_t from) {
        for (std::size_t i = from; i < std::min(text.size(), from + kSample); ++i)
            ++frequency[static_cast<uchar>(text[i])];
    };
    if (text.size() <= 3 * kSample) {
        count(0);
        count(kSample);
        count(2 * kSample);
    } else {
        count(0);
        count(text.size() / 2);
        count(text.size() - kSample);
    }
    for (Utf8Stage& stage : FStages) stage.ChooseAnchor(frequency);
}

void Utf8Rewriter::Run(std::string_view piece, bool final, const Sink* sink, std::string* direct) {
    int buf = -1;  // the work buffer holding `piece`, -1 for none
    for (std::size_t i = 0; i < FStages.size(); ++i) {
        if (direct != nullptr && i + 1 == FStages.size()) {
            FStages[i].Process(piece, final, *direct, nullptr);
            return;
        }
        const int to = buf == 0 ? 1 : 0;
        FWork[to].clear();
        std::string_view passed;
        if (FStages[i].Process(piece, final, FWork[to], &passed)) {
            piece = passed;
        } else {
            piece = FWork[to];
            buf = to;
        }
    }
    if (sink != nullptr && !piece.empty()) (*sink)(piece);
}

void Utf8Rewriter::Write(std::string_view bytes, const Sink& sink) {
    if (FStages.empty()) {
        if (!bytes.empty()) sink(bytes);
        return;
    }
    Choose(bytes);
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), FChunk);
        Run(bytes.substr(0, n), false, &sink, nullptr);
        bytes.remove_prefix(n);
    }
}

void Utf8Rewriter::Finish(const Sink& sink) {
    if (FFinished) return;
    FFinished = true;
    if (!FStages.empty()) Run({}, true, &sink, nullptr);
}

void Utf8Rewriter::RewriteAll(std::string_view text, std::string& out) {
    if (FStages.empty() || text.empty()) {
        out.append(text);
        return;
    }
    if (FStages.size() == 1 && FStages[0].ReplaceWhole(text, out)) return;  // (not a run)
    Choose(text);
    // Room for some growth costs only address space until it is written; growing the string later
    // would copy all it holds.
    out.reserve(out.size() + text.size() + text.size() / 2 + FChunk);
    if (FStages.size() == 1) {
        // In blocks, so that each block is copied out while the search has it in the cache.
        constexpr std::size_t kBlock = 64 * 1024;
        for (std::size_t at = 0; at < text.size(); at += kBlock)
            FStages[0].Process(text.substr(at, kBlock), at + kBlock >= text.size(), out, nullptr);
        return;
    }
    while (!text.empty()) {
        const std::size_t n = std::min(text.size(), FChunk);
        Run(text.substr(0, n), n == text.size(), nullptr, &out);
        text.remove_prefix(n);
    }
}

}  // namespace kotobane
