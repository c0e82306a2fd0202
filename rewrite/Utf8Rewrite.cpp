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

}  // namespace

Utf8Stage::Utf8Stage(std::string_view target, std::string_view replacement)
    : FTarget(Utf8CaseFold(target)), FReplacement(replacement), FWide(fastreplace::UsableVectors() >= 1) {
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
    if (!FHeld.empty() ||
        !fastreplace::ReplaceAll(text, FTarget, FReplacement, out, made, TextEncoding::Utf8))
        return false;
    FCount += made;
    return true;
}

void Utf8Stage::Restart() {
    FCount = 0;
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

bool Utf8Stage::Matches(const uchar* d, std::size_t size, std::size_t at, const Before& before) const {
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
    const auto* t = reinterpret_cast<const uchar*>(FTarget.data());
    for (std::size_t j = 0; j < FTarget.size();) {
        const uchar b = d[at + j];
        if (b < 0x80) {  // ASCII, the most of most texts
            if ((b >= 'a' && b <= 'z' ? b - 0x20 : b) != t[j]) return false;
            ++j;
            continue;
        }
        const std::size_t n = Utf8CharLengthAt(text, at + j);
        if (j + n > FTarget.size()) return false;
        uchar folded[4];
        Utf8FoldChar(d + at + j, n, folded);
        for (std::size_t i = 0; i < n; ++i)
            if (folded[i] != t[j + i]) return false;
        j += n;
    }
    return true;
}

// Decides the matches that begin before `limit` (into FMatches) and returns how far the input is
// settled: up to the first place that the bytes so far cannot decide, or past the last match.
std::size_t Utf8Stage::Settle(const uchar* d, std::size_t size, std::size_t limit, bool final,
                              const Before& before) {
    const std::size_t m = FTarget.size();
    const std::size_t lastStart = size >= m ? size - m + 1 : 0;  // starts with the whole target in the data
    const std::size_t decided = final ? lastStart : (size >= m + FNeed ? size - m - FNeed + 1 : 0);
    const std::size_t end = std::min(limit, decided);
    std::size_t p = 0;
    for (;;) {
        const std::size_t at = NextCandidate(d, size, p, end);
        if (at == kNone) break;
        if (Matches(d, size, at, before)) {
            FMatches.push_back(at);
            p = at + m;
        } else {
            p = at + 1;
        }
    }
    const std::size_t bound = std::min(limit, size);
    std::size_t stop = std::max(p, end);
    if (final) return std::max(stop, bound);
    while (stop < bound && !MayBegin(d, size, stop)) ++stop;
    return std::max(p, stop);
}

void Utf8Stage::Emit(const uchar* d, std::size_t from, std::size_t stop, std::string& out) const {
    const char* s = reinterpret_cast<const char*>(d);
    for (const std::size_t at : FMatches) {
        out.append(s + from, at - from).append(FReplacement);
        from = at + FTarget.size();
    }
    if (stop > from) out.append(s + from, stop - from);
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
    std::size_t from = 0;
    Before before = FBefore;
    const bool held = !FHeld.empty();
    if (held) {
        // The held bytes with as much of the piece as a match that begins in them could need.
        const std::size_t take = std::min(in.size(), FTarget.size() + FNeed);
        FSeam.assign(FHeld).append(in.substr(0, take));
        const auto* s = reinterpret_cast<const uchar*>(FSeam.data());
        const std::size_t stop = Settle(s, FSeam.size(), FHeld.size(), final && take == in.size(), before);
        Emit(s, 0, std::min(stop, FSeam.size()), out);
        FCount += FMatches.size();
        FMatches.clear();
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
    FCount += FMatches.size();
    const bool pass = passed != nullptr && !held && FMatches.empty();
    if (pass)
        *passed = in.substr(0, stop);
    else
        Emit(d, from, stop, out);
    if (FNeedsBefore) FBefore = After(before, d + from, stop - from);
    FHeld.assign(in.substr(stop));
    return pass;
}

Utf8Rewriter::Utf8Rewriter(const std::vector<ReplacePair>& pairs, std::size_t chunk)
    : FStageOfPair(pairs.size(), kNone), FChunk(std::max<std::size_t>(chunk, 1)) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].target.empty()) continue;
        FStageOfPair[i] = FStages.size();
        FStages.emplace_back(pairs[i].target, pairs[i].replacement);
    }
}

std::vector<std::size_t> Utf8Rewriter::Counts() const {
    std::vector<std::size_t> counts(FStageOfPair.size(), 0);
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (FStageOfPair[i] != kNone) counts[i] = FStages[FStageOfPair[i]].Count();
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
    if (FStages.size() == 1 && FStages[0].ReplaceWhole(text, out)) return;
    Choose(text);
    out.reserve(out.size() + text.size() + text.size() / 8);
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
