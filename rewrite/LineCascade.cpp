#include "rewrite/LineCascade.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "rewrite/Rewrite.h"
#include "rewrite/RewriteTrace.h"
#include "textutil/CodePage.h"
#include "textutil/Utf8Text.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KOTOBANE_LINE_CASCADE_AVX2 1
#endif

namespace kotobane {

namespace {

// A line this long goes, with the rest of its piece, through the report's pass over the whole piece:
// rebuilding and searching a line again after each pair that changes it would cost too much there.
constexpr std::size_t kLongLine = 64 * 1024;

// The most a piece is rewritten in one go (when its lines allow).
constexpr std::size_t kWorkPiece = 16 * 1024;

bool EndsInLoneLead(std::string_view s) {
    if (s.empty()) return false;
    std::size_t i = 0;
    while (i < s.size()) {
        if (IsDBCSLeadByte(s[i])) {
            if (i + 1 == s.size()) return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

// No match of the pair can hold a line feed, and a character begins after every line feed it leaves.
bool AppliesToPair(const ReplacePair& pair, TextEncoding encoding) {
    if (pair.target.find('\n') != std::string::npos) return false;
    return encoding != TextEncoding::Cp932 ||
           !(EndsInLoneLead(pair.target) || EndsInLoneLead(pair.replacement));
}

// The first bytes of a folded target a look-up is made by: 1, 2, 3, 4 (targets of 4 to 7 bytes) or
// 8 (targets of 8 bytes or more).
constexpr std::size_t kKeyClasses = 5;
constexpr std::size_t kKeyLength[kKeyClasses] = {1, 2, 3, 4, 8};

std::size_t ClassOf(std::size_t length) {
    return length >= 8 ? 4 : length >= 4 ? 3 : length - 1;
}

std::uint64_t KeyOf(const unsigned char* p, std::size_t cls) {
    std::uint64_t key = 0;
    switch (cls) {
        case 0:
            std::memcpy(&key, p, 1);
            break;
        case 1:
            std::memcpy(&key, p, 2);
            break;
        case 2:
            std::memcpy(&key, p, 3);
            break;
        case 3:
            std::memcpy(&key, p, 4);
            break;
        default:
            std::memcpy(&key, p, 8);
            break;
    }
    return key;
}

// One folded target and the pairs that have it, in list order.
struct Pattern {
    std::string folded;
    std::vector<std::uint32_t> pairs;
};

// A bucket of more targets than this is not compared target by target: its targets are looked up
// by a hash of all their folded bytes, once per length among them.
constexpr std::size_t kWideBucket = 8;

// The hash of folded bytes a wide bucket's targets are looked up by, built a byte at a time.
constexpr std::uint64_t kHashStart = 0xCBF29CE484222325ull;
std::uint64_t HashStep(std::uint64_t hash, unsigned char byte) {
    return (hash ^ byte) * 0x100000001B3ull;
}
std::uint64_t HashKey(std::uint64_t hash, std::size_t length) {
    return hash ^ (static_cast<std::uint64_t>(length) * 0x9E3779B97F4A7C15ull);
}
std::uint64_t HashOf(const std::string& bytes) {
    std::uint64_t hash = kHashStart;
    for (const char c : bytes) hash = HashStep(hash, static_cast<unsigned char>(c));
    return HashKey(hash, bytes.size());
}

// Pattern ids by the first bytes of their targets: open addressing, a power of two of slots. A
// bucket of more than kWideBucket ids keeps, instead of them, the lengths of its targets, and its
// targets go to `wide` by HashOf their folded bytes.
class KeyTable {
public:
    using Groups = std::unordered_map<std::uint64_t, std::vector<std::uint32_t>>;

    void Build(const Groups& groups, const std::vector<Pattern>* patterns = nullptr, Groups* wide = nullptr) {
        std::size_t size = 16;
        while (size < groups.size() * 2) size *= 2;
        FMask = size - 1;
        FSlots.assign(size, Slot{});
        FIds.clear();
        FLengths.clear();
        for (const auto& [key, ids] : groups) {
            std::size_t at = SlotOf(key);
            while (FSlots[at].taken) at = (at + 1) & FMask;
            Slot& slot = FSlots[at];
            slot.taken = true;
            slot.key = key;
            if (patterns && ids.size() > kWideBucket) {
                slot.wide = true;
                slot.begin = static_cast<std::uint32_t>(FLengths.size());
                for (const std::uint32_t id : ids) {
                    const std::string& folded = (*patterns)[id].folded;
                    (*wide)[HashOf(folded)].push_back(id);
                    FLengths.push_back(static_cast<std::uint32_t>(folded.size()));
                }
                std::sort(FLengths.begin() + slot.begin, FLengths.end());
                FLengths.erase(std::unique(FLengths.begin() + slot.begin, FLengths.end()), FLengths.end());
                slot.end = static_cast<std::uint32_t>(FLengths.size());
                FLongest = std::max<std::size_t>(FLongest, FLengths.back());
            } else {
                slot.begin = static_cast<std::uint32_t>(FIds.size());
                FIds.insert(FIds.end(), ids.begin(), ids.end());
                slot.end = static_cast<std::uint32_t>(FIds.size());
            }
        }
    }

    // What is under `key`: a bucket's ids, or for a wide bucket the lengths of its targets, in
    // ascending order; [first, last), empty when nothing is.
    struct Found {
        const std::uint32_t* first = nullptr;
        const std::uint32_t* last = nullptr;
        bool wide = false;
    };
    Found Find(std::uint64_t key) const {
        for (std::size_t at = SlotOf(key);; at = (at + 1) & FMask) {
            const Slot& slot = FSlots[at];
            if (!slot.taken) return {};
            if (slot.key == key) {
                const std::uint32_t* base = slot.wide ? FLengths.data() : FIds.data();
                return {base + slot.begin, base + slot.end, slot.wide};
            }
        }
    }

    // The longest target in a wide bucket.
    std::size_t WideLongest() const { return FLongest; }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        bool taken = false;
        bool wide = false;
    };

    std::size_t SlotOf(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & FMask;
    }

    std::size_t FMask = 0;
    std::vector<Slot> FSlots;
    std::vector<std::uint32_t> FIds;
    std::vector<std::uint32_t> FLengths;
    std::size_t FLongest = 0;
};

// CP932: the raw bytes that fold to given folded bytes when read from a place as the scan reads them
// (a lead byte and the byte after it as one character, any other byte alone). The last of the bytes
// may be a lead byte whose character runs on past them: it stands for every lead byte that folds to
// it with some byte after it, or alone at the end of the text.
class RawForms {
public:
    static constexpr std::size_t kMost = 8;
    using Form = std::array<unsigned char, kMost>;

    RawForms() {
        const CaseFoldTable& folds = CaseFolds();
        std::vector<std::array<bool, 256>> leadTo(256);
        for (unsigned a = 0; a < 256; ++a) {
            if (!IsDBCSLeadByte(static_cast<unsigned char>(a))) continue;
            leadTo[a][a] = true;
            for (unsigned b = 0; b < 256; ++b) {
                const std::uint16_t code =
                    folds.FoldPair(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
                FPairs.push_back({code, static_cast<std::uint16_t>(a << 8 | b)});
                leadTo[code >> 8][a] = true;
            }
        }
        std::sort(FPairs.begin(), FPairs.end());
        for (unsigned folded = 0; folded < 256; ++folded)
            for (unsigned a = 0; a < 256; ++a)
                if (leadTo[folded][a]) FLeads[folded].push_back(static_cast<unsigned char>(a));
    }

    // Every run of `k` raw bytes (k <= kMost) that folds to folded[0, k), appended to `forms`; false,
    // with `forms` as it was, when there are more than `most`.
    bool Of(const unsigned char* folded, std::size_t k, std::size_t most, std::vector<Form>& forms) const {
        const std::size_t before = forms.size();
        Form raw{};
        if (Walk(folded, k, 0, raw, before + most, forms)) return true;
        forms.resize(before);
        return false;
    }

private:
    bool Walk(const unsigned char* folded, std::size_t k, std::size_t i, Form& raw, std::size_t limit,
              std::vector<Form>& forms) const {
        if (i == k) {
            if (forms.size() == limit) return false;
            forms.push_back(raw);
            return true;
        }
        const unsigned char f = folded[i];
        // A one-byte character: a letter in either case, any other byte but a lead byte as it is.
        if (f >= 'A' && f <= 'Z') {
            for (const unsigned char c : {f, static_cast<unsigned char>(f | 0x20)}) {
                raw[i] = c;
                if (!Walk(folded, k, i + 1, raw, limit, forms)) return false;
            }
        } else if (!(f >= 'a' && f <= 'z') && !IsDBCSLeadByte(f)) {
            raw[i] = f;
            if (!Walk(folded, k, i + 1, raw, limit, forms)) return false;
        }
        if (i + 1 == k) {
            for (const unsigned char lead : FLeads[f]) {
                raw[i] = lead;
                if (!Walk(folded, k, k, raw, limit, forms)) return false;
            }
            return true;
        }
        const std::uint16_t code = static_cast<std::uint16_t>(f << 8 | folded[i + 1]);
        for (auto it = std::lower_bound(FPairs.begin(), FPairs.end(),
                                        std::pair<std::uint16_t, std::uint16_t>(code, 0));
             it != FPairs.end() && it->first == code; ++it) {
            raw[i] = static_cast<unsigned char>(it->second >> 8);
            raw[i + 1] = static_cast<unsigned char>(it->second & 0xFF);
            if (!Walk(folded, k, i + 2, raw, limit, forms)) return false;
        }
        return true;
    }

    std::vector<std::pair<std::uint16_t, std::uint16_t>> FPairs;  // {folded code, raw code}, sorted
    std::array<std::vector<unsigned char>, 256> FLeads;           // the lead bytes that fold to each
};

// A set of byte values as a 32-byte vector can test it: the low four bits of a byte pick a row, its
// high four bits one bit of the row (rows of `low` for the bytes below 0x80, of `high` for the rest;
// each row twice, once per half of the vector).
struct ByteClass {
    std::array<unsigned char, 32> low{};
    std::array<unsigned char, 32> high{};

    void Add(unsigned char b) {
        std::array<unsigned char, 32>& rows = b < 0x80 ? low : high;
        const auto bit = static_cast<unsigned char>(1u << ((b >> 4) & 7));
        rows[b & 15] |= bit;
        rows[16 + (b & 15)] |= bit;
    }
};

#ifdef KOTOBANE_LINE_CASCADE_AVX2
bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

__attribute__((target("avx2"), always_inline)) inline __m256i InClass(__m256i v, const ByteClass& c) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                                          8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.low.data()));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.high.data()));
    const __m256i lo = _mm256_and_si256(v, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
    const __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, lo), v);
    const __m256i bit = _mm256_shuffle_epi8(bits, hi);
    return _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), bit);
}

// Bit i set when the place p + i may begin a target: its first four raw bytes each in the class of
// their position, or its first byte in `single`. Reads t[p, p + 35).
__attribute__((target("avx2"))) std::uint32_t ClassMask(const unsigned char* t, const ByteClass (&at)[4],
                                                        const ByteClass& single) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 1));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 2));
    const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 3));
    const __m256i four = _mm256_and_si256(_mm256_and_si256(InClass(v0, at[0]), InClass(v1, at[1])),
                                          _mm256_and_si256(InClass(v2, at[2]), InClass(v3, at[3])));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(four, InClass(v0, single))));
}
#endif

// No pair (a pair number past every list).
constexpr std::uint32_t kNoPair = 0xFFFFFFFFu;

// A place where a pattern's folded target occurs in a line. `start`: the place begins and ends where
// characters do (a match the rewrite may take); otherwise it is a byte match a byte-level tool would
// make (refused).
struct Occurrence {
    std::uint32_t pattern;
    bool start;
    std::size_t offset;
};

struct LineState {
    std::size_t start = 0;  // in the piece
    std::size_t size = 0;
    std::uint32_t firstFound = 0;  // its occurrences from the scan of the piece, by offset: in `all`
    std::uint32_t foundCount = 0;
};

// A range list with a new range added at its end: merged into the last when they overlap or touch.
void AppendRange(std::vector<ChangedRange>& ranges, ChangedRange range) {
    if (!ranges.empty() && range.start <= ranges.back().end) {
        ranges.back().end = std::max(ranges.back().end, range.end);
        return;
    }
    ranges.push_back(range);
}

// The working state of one call, kept per thread so that a piece does not allocate it again.
struct Work {
    std::string folded;
    std::vector<LineState> lines;
    std::string own;                        // the line being rewritten, once changed
    std::vector<ChangedRange> lineChanges;  // its changed places
    std::vector<Occurrence> all;            // the occurrences the scan of the piece found, line after line
    std::vector<Occurrence> found;          // those of the line being rewritten
    std::vector<std::size_t> matches;
    std::vector<std::size_t> changing;
    std::vector<std::size_t> places;
    std::vector<ChangedRange> written;
    std::vector<ChangedRange> mapped;
    std::vector<ChangedRange> merged;
    std::vector<ChangedRange> oldZones;
    std::vector<ChangedRange> newZones;
    std::vector<Occurrence> kept;
    std::string line;
    std::string foldedLine;

    void Reset() {
        lines.clear();
        all.clear();
    }
};

Work& ThreadWork() {
    thread_local Work work;
    return work;
}

}  // namespace

struct LineCascade::Impl {
    std::vector<std::string> lines;
    TextEncoding encoding = TextEncoding::Cp932;
    bool applies = true;

    std::vector<ReplacePair> pairs;
    std::vector<std::int32_t> patternOf;  // per pair; -1 for an empty target
    std::vector<Pattern> patterns;
    std::vector<std::uint32_t> lastPair;  // per pattern
    std::vector<std::uint32_t> onlyPair;  // per pattern: its pair when it has one, else kNoPair
    std::vector<std::uint32_t> lengthOf;  // per pattern: the length of its folded target
    std::size_t longest = 0;              // the longest folded target

    // The filter in front of the look-ups: a bit per first two folded bytes of some target (for a
    // target of one byte, every second byte), a bit per first byte of a target of one byte, and a
    // hashed bit per first four bytes of a target of four bytes or more.
    std::vector<std::uint64_t> firstTwo = std::vector<std::uint64_t>(65536 / 64, 0);
    std::vector<std::uint64_t> firstOne = std::vector<std::uint64_t>(4, 0);
    // (One table of those for the targets of 4 to 7 bytes, one for the longer ones.)
    static constexpr unsigned kQuadBits = 18;
    std::vector<std::uint64_t> quads[2] = {std::vector<std::uint64_t>((1u << kQuadBits) / 64, 0),
                                           std::vector<std::uint64_t>((1u << kQuadBits) / 64, 0)};
    // CP932: a bit per two raw bytes that can fold to the first two of a target, read from either.
    std::vector<std::uint64_t> rawFirst = std::vector<std::uint64_t>(65536 / 64, 0);
    // CP932, where eight bytes are left: hashed bits per raw eight and four bytes at a place, and a bit
    // per raw two bytes for the targets those do not cover (see Prepare).
    static constexpr unsigned kRawBits = 18;
    static constexpr std::size_t kMostRawForms = 64;
    static constexpr std::size_t kMostClassForms = 4096;
    std::vector<std::uint64_t> rawEight = std::vector<std::uint64_t>((1u << kRawBits) / 64, 0);
    std::vector<std::uint64_t> rawFour = std::vector<std::uint64_t>((1u << kRawBits) / 64, 0);
    std::vector<std::uint64_t> rawShort = std::vector<std::uint64_t>(65536 / 64, 0);
    bool anyEight = false, anyFour = false, anyShort = false;
    // Behind `rawFour`, for the targets it takes: a hashed bit per raw form of the whole target, or of
    // its first seven bytes when it is longer (`WholeBit`), with a bit per such length in
    // `wholeLengths`; `fourOnly` when some target of those has too many raw forms for that, so that
    // `rawFour` alone decides.
    std::vector<std::uint64_t> rawWhole = std::vector<std::uint64_t>((1u << kRawBits) / 64, 0);
    unsigned wholeLengths = 0;
    bool fourOnly = false;
    // CP932 with AVX2, where a place has eight bytes left: 32 places at a time pass when their first
    // four raw bytes are each in `firstFour` of their position (the raw forms of the first four bytes
    // of the targets of four bytes or more, of the first three of those of three bytes or too many
    // forms, any fourth byte for those), or the first one in `firstSingle` (the raw forms
    // of the first byte of the shorter ones).
    bool vectors = false;
    ByteClass firstFour[4];
    ByteClass firstSingle;
    bool hasClass[kKeyClasses] = {};
    // Per class of key, a bit per first two folded bytes of its targets (for one byte, every second).
    std::vector<std::uint64_t> classTwo[kKeyClasses];
    KeyTable table[kKeyClasses];
    // The targets of the wide buckets of `table` by HashOf their folded bytes, and the longest of them.
    KeyTable wide;
    std::size_t wideLongest = 0;

    static std::size_t QuadBit(const unsigned char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return (v * 0x9E3779B1u) >> (32 - kQuadBits);
    }
    static std::size_t EightBit(const unsigned char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return static_cast<std::size_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - kRawBits));
    }
    // The first `k` bytes (4 to 7) at p, which has eight bytes.
    static std::size_t WholeBit(const unsigned char* p, std::size_t k) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        v &= ~0ull >> (64 - 8 * k);
        return static_cast<std::size_t>((v * 0xC2B2AE3D27D4EB4Full) >> (64 - kRawBits));
    }
    bool WholeMay(const unsigned char* p) const {
        bool may = fourOnly;
        for (std::size_t k = 4; k < 8; ++k)
            may |= (wholeLengths >> k & 1) != 0 && Test(rawWhole, WholeBit(p, k));
        return may;
    }
    // Whether the place p, with eight bytes left, passes by its raw forms: the first eight or four
    // bytes of a target as the target's length allows. Without a branch on the tests' results, which
    // nothing predicts in a Japanese text.
    bool RawMay(const unsigned char* p) const {
        bool may = anyEight && Test(rawEight, EightBit(p));
        may |= anyFour && (unsigned{Test(rawFour, FourBit(p))} & unsigned{WholeMay(p)}) != 0;
        may |= anyShort && Test(rawShort, p[0] | p[1] << 8);
        return may;
    }
    static std::size_t FourBit(const unsigned char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return (v * 0x9E3779B1u) >> (32 - kRawBits);
    }
    static bool Test(const std::vector<std::uint64_t>& bits, std::size_t i) {
        return (bits[i >> 6] >> (i & 63)) & 1;
    }
    static void Set(std::vector<std::uint64_t>& bits, std::size_t i) { bits[i >> 6] |= 1ull << (i & 63); }

    // CP932: where, relative to its start, a replacement may make a byte match of a target that
    // overlaps it, whatever bytes stand around it (see FindReach): {offset, the last pair of such a
    // target + 1}, by offset. Per pair the index of its replacement's list, or -1 (UTF-8, a deletion,
    // too many to work out): the bytes near a change are searched again for every later target.
    struct Reach {
        std::int32_t offset;
        std::uint32_t until;
    };
    std::vector<std::vector<Reach>> reaches;
    std::vector<std::int32_t> reachOf;

    void Prepare();
    void FindReach();
    void Fold(char* p, std::size_t n) const {
        if (encoding == TextEncoding::Cp932)
            CaseFoldBuff(p, n);
        else
            Utf8CaseFoldBuff(p, n);
    }

    // The patterns whose folded target is at `key` (`avail` bytes of it there; for a target longer
    // than 8 bytes only its first 8 are compared, unless its bucket is wide): `visit(pattern)` for
    // each. `more(want)` gives the folded bytes at the place, at least `want` of them where the text
    // has them: {first, how many}.
    template <class More, class Visit>
    void Candidates(const unsigned char* key, std::size_t avail, More&& more, Visit&& visit) const {
        if (avail == 0) return;
        if (avail == 1) {
            if (!hasClass[0] || !Test(firstOne, key[0])) return;
        } else if (!Test(firstTwo, key[0] | key[1] << 8)) {
            return;
        }
        const std::size_t two = avail >= 2 ? key[0] | key[1] << 8 : 0;
        const std::size_t quad = avail >= 4 && (hasClass[3] || hasClass[4]) ? QuadBit(key) : 0;
        for (std::size_t cls = 0; cls < kKeyClasses; ++cls) {
            if (!hasClass[cls] || avail < kKeyLength[cls]) continue;
            if (cls == 0   ? !Test(firstOne, key[0])
                : cls >= 3 ? !Test(quads[cls - 3], quad)
                           : !Test(classTwo[cls], two))
                continue;
            const KeyTable::Found found = table[cls].Find(KeyOf(key, cls));
            if (!found.wide) {
                for (const std::uint32_t* it = found.first; it != found.last; ++it) visit(*it);
                continue;
            }
            // A wide bucket: one look-up per length of its targets, by the hash of as many bytes.
            const auto [bytes, count] = more(found.last[-1]);
            std::uint64_t hash = kHashStart;
            std::size_t hashed = 0;
            for (const std::uint32_t* length = found.first; length != found.last && *length <= count;
                 ++length) {
                for (; hashed < *length; ++hashed) hash = HashStep(hash, bytes[hashed]);
                const KeyTable::Found hits = wide.Find(HashKey(hash, *length));
                for (const std::uint32_t* it = hits.first; it != hits.last; ++it)
                    if (patterns[*it].folded.size() == *length) visit(*it);
            }
        }
    }

    // Every occurrence in `raw` that begins in [from, to) of the targets of the patterns `accept` takes:
    // `emit(pattern, offset, start)`. A character begins at `from`; `folded[p]` is raw[p] folded for
    // every p in [from, foldEnd), and foldEnd reaches past every place an occurrence could end. CP932:
    // when `only` is given, at those places alone (ascending).
    template <class Accept, class Emit>
    void Scan(std::string_view raw, const unsigned char* folded, std::size_t foldEnd, std::size_t from,
              std::size_t to, Accept&& accept, Emit&& emit,
              const std::vector<std::size_t>* only = nullptr) const;

    void RewritePiece(std::string_view text, std::string& out, std::vector<PairOutcome>* outcomes,
                      std::vector<ChangedRange>* changes) const;
    void RewriteWhole(std::string_view text, std::string& out, std::vector<PairOutcome>* outcomes,
                      std::vector<ChangedRange>* changes) const;
};

void LineCascade::Impl::Prepare() {
    std::unordered_map<std::string, std::uint32_t> byTarget;
    patternOf.assign(pairs.size(), -1);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].target.empty()) continue;
        std::string folded = pairs[i].target;
        Fold(folded.data(), folded.size());
        const auto [it, added] = byTarget.emplace(folded, static_cast<std::uint32_t>(patterns.size()));
        if (added) patterns.push_back({std::move(folded), {}});
        patterns[it->second].pairs.push_back(static_cast<std::uint32_t>(i));
        patternOf[i] = static_cast<std::int32_t>(it->second);
    }
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> groups[kKeyClasses];
    lastPair.resize(patterns.size());
    onlyPair.resize(patterns.size());
    lengthOf.resize(patterns.size());
    for (std::uint32_t id = 0; id < patterns.size(); ++id) {
        const Pattern& pattern = patterns[id];
        lastPair[id] = pattern.pairs.back();
        onlyPair[id] = pattern.pairs.size() == 1 ? pattern.pairs[0] : kNoPair;
        lengthOf[id] = static_cast<std::uint32_t>(pattern.folded.size());
        longest = std::max(longest, pattern.folded.size());
        const auto* t = reinterpret_cast<const unsigned char*>(pattern.folded.data());
        const std::size_t len = pattern.folded.size();
        const std::size_t cls = ClassOf(len);
        hasClass[cls] = true;
        if (classTwo[cls].empty()) classTwo[cls].assign(65536 / 64, 0);
        groups[cls][KeyOf(t, cls)].push_back(id);
        if (len == 1) {
            Set(firstOne, t[0]);
            for (unsigned b = 0; b < 256; ++b) Set(firstTwo, t[0] | b << 8);
        } else {
            Set(firstTwo, t[0] | t[1] << 8);
            Set(classTwo[cls], t[0] | t[1] << 8);
        }
        if (len >= 4) Set(quads[cls - 3], QuadBit(t));
    }
    KeyTable::Groups wideGroups;
    for (std::size_t cls = 0; cls < kKeyClasses; ++cls) {
        table[cls].Build(groups[cls], &patterns, &wideGroups);
        wideLongest = std::max(wideLongest, table[cls].WideLongest());
    }
    wide.Build(wideGroups);
    FindReach();
    if (encoding != TextEncoding::Cp932) return;
    // A lead byte may fold to another lead byte (the Roman numerals' codes): the lead bytes each can
    // become, itself included (it stays when it ends the text).
    const CaseFoldTable& folds = CaseFolds();
    std::vector<std::vector<unsigned char>> leadsOf(256);
    for (unsigned b = 0; b < 256; ++b) {
        if (!IsDBCSLeadByte(static_cast<unsigned char>(b))) continue;
        std::vector<unsigned char>& leads = leadsOf[b];
        leads.push_back(static_cast<unsigned char>(b));
        for (unsigned c = 0; c < 256; ++c) {
            const auto lead = static_cast<unsigned char>(
                folds.FoldPair(static_cast<unsigned char>(b), static_cast<unsigned char>(c)) >> 8);
            if (std::find(leads.begin(), leads.end(), lead) == leads.end()) leads.push_back(lead);
        }
    }
    const auto single = [](unsigned c) { return static_cast<unsigned>(c >= 'a' && c <= 'z' ? c ^ 0x20 : c); };
    const auto rawOf = [&](const std::vector<std::uint64_t>& two, std::vector<std::uint64_t>& raw) {
        for (unsigned a = 0; a < 256; ++a) {
            for (unsigned b = 0; b < 256; ++b) {
                bool may = false;
                if (IsDBCSLeadByte(static_cast<unsigned char>(a))) {
                    const std::uint16_t code =
                        folds.FoldPair(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
                    may = Test(two, (code >> 8) | (code & 0xFF) << 8);
                } else if (!IsDBCSLeadByte(static_cast<unsigned char>(b))) {
                    may = Test(two, single(a) | single(b) << 8);
                } else {
                    for (const unsigned char lead : leadsOf[b]) may = may || Test(two, single(a) | lead << 8);
                }
                if (may) Set(raw, a | b << 8);
            }
        }
    };
    rawOf(firstTwo, rawFirst);

    // Where eight or four bytes are left, a place is passed by the raw forms of a target's first eight
    // bytes (a target of eight bytes or more) or first four (one of four to seven), each hashed to a
    // bit, and by the two-byte filter only for the targets shorter than four bytes or with too many
    // raw forms.
    const RawForms forms;
    std::vector<RawForms::Form> found;
    std::vector<std::uint64_t> shortTwo(65536 / 64, 0);
    for (const Pattern& pattern : patterns) {
        const auto* t = reinterpret_cast<const unsigned char*>(pattern.folded.data());
        const std::size_t len = pattern.folded.size();
        found.clear();
        if (len >= 8 && forms.Of(t, 8, kMostRawForms, found)) {
            anyEight = true;
            for (const RawForms::Form& f : found) Set(rawEight, EightBit(f.data()));
        } else if (len >= 4 && forms.Of(t, 4, kMostRawForms, found)) {
            anyFour = true;
            for (const RawForms::Form& f : found) Set(rawFour, FourBit(f.data()));
            found.clear();
            const std::size_t k = std::min<std::size_t>(len, 7);
            if (forms.Of(t, k, kMostRawForms, found)) {
                wholeLengths |= 1u << k;
                for (const RawForms::Form& f : found) Set(rawWhole, WholeBit(f.data(), k));
            } else {
                fourOnly = true;
            }
        } else {
            anyShort = true;
            if (len == 1)
                for (unsigned b = 0; b < 256; ++b) Set(shortTwo, t[0] | b << 8);
            else
                Set(shortTwo, t[0] | t[1] << 8);
        }
    }
    if (anyShort) rawOf(shortTwo, rawShort);

#ifdef KOTOBANE_LINE_CASCADE_AVX2
    vectors = HaveAvx2();
    for (const Pattern& pattern : patterns) {
        if (!vectors) break;
        const auto* t = reinterpret_cast<const unsigned char*>(pattern.folded.data());
        const std::size_t len = pattern.folded.size();
        found.clear();
        std::size_t k = len >= 4 ? 4 : len >= 3 ? 3 : 1;
        if (k == 4 && !forms.Of(t, 4, kMostClassForms, found)) k = 3;
        if (k < 4 && !forms.Of(t, k, kMostClassForms, found)) {
            vectors = false;
            break;
        }
        for (const RawForms::Form& f : found) {
            if (k == 1) {
                firstSingle.Add(f[0]);
            } else {
                for (std::size_t i = 0; i < k; ++i) firstFour[i].Add(f[i]);
            }
        }
        if (k == 3)
            for (unsigned b = 0; b < 256; ++b) firstFour[3].Add(static_cast<unsigned char>(b));
    }
#endif
}

namespace {

// Lists of values by a key below `keys` (at most 65536), filled in key order.
class KeyLists {
public:
    using Entry = std::pair<std::uint32_t, std::uint32_t>;  // {pattern, position in its target}

    // `keyed` ({key, entry}) is emptied; the entries of a key keep their order in it.
    void Build(std::vector<std::pair<std::uint32_t, Entry>>& keyed, std::size_t keys) {
        FBegin.assign(keys + 1, 0);
        for (const auto& item : keyed) ++FBegin[item.first + 1];
        for (std::size_t k = 0; k < keys; ++k) FBegin[k + 1] += FBegin[k];
        FEntries.resize(keyed.size());
        std::vector<std::uint32_t> at(FBegin.begin(), FBegin.end() - 1);
        for (const auto& [key, entry] : keyed) FEntries[at[key]++] = entry;
        keyed.clear();
    }
    std::pair<const Entry*, const Entry*> Of(std::uint32_t key) const {
        return {FEntries.data() + FBegin[key], FEntries.data() + FBegin[key + 1]};
    }

private:
    std::vector<std::uint32_t> FBegin;
    std::vector<Entry> FEntries;
};

}  // namespace

// CP932. A target the scan finds overlapping a replacement is read from some byte, in or before the
// replacement, as if a character began there: each raw byte of it is folded alone, as a lead byte
// with the byte after it, or as a trail byte with the one before it, whatever the bytes around the
// replacement are. So a target can only be found there when it lines up with the replacement (inside
// it, holding it, or across either end) so that each of the replacement's bytes it covers can fold to
// its byte there. The alignments are found by tables of the targets' first and last bytes and of
// every two bytes in them; for each replacement, each offset where a target may begin keeps the last
// pair of such a target. A deletion always searches again (the bytes on both sides meet), and so does
// a replacement with too many alignments to try.
void LineCascade::Impl::FindReach() {
    reachOf.assign(pairs.size(), -1);
    if (encoding != TextEncoding::Cp932 || patterns.empty()) return;
    const CaseFoldTable& folds = CaseFolds();
    // The folded bytes each raw byte can become.
    std::array<std::array<std::uint64_t, 4>, 256> can{};
    const auto add = [&](unsigned raw, unsigned f) { can[raw][f >> 6] |= 1ull << (f & 63); };
    for (unsigned a = 0; a < 256; ++a) {
        const auto lead = static_cast<unsigned char>(a);
        if (!IsDBCSLeadByte(lead)) {
            add(a, a >= 'a' && a <= 'z' ? a ^ 0x20 : a);
            continue;
        }
        add(a, a);  // a lead byte that ends the text
        for (unsigned b = 0; b < 256; ++b) {
            const std::uint16_t code = folds.FoldPair(lead, static_cast<unsigned char>(b));
            add(a, code >> 8);
            add(b, code & 0xFF);
        }
    }
    std::array<std::vector<unsigned char>, 256> becomes;
    for (unsigned raw = 0; raw < 256; ++raw)
        for (unsigned f = 0; f < 256; ++f)
            if ((can[raw][f >> 6] >> (f & 63)) & 1) becomes[raw].push_back(static_cast<unsigned char>(f));

    // The targets by every two bytes in them, by their first two, by any byte, their first and their last.
    KeyLists anyTwo, firstTwo, anyOne, firstOne, lastOne, single;
    {
        std::vector<std::pair<std::uint32_t, KeyLists::Entry>> keyed;
        const auto bytesOf = [&](std::uint32_t id) {
            return reinterpret_cast<const unsigned char*>(patterns[id].folded.data());
        };
        const auto twoAt = [&](std::uint32_t id, std::uint32_t k) {
            return static_cast<std::uint32_t>(bytesOf(id)[k] | bytesOf(id)[k + 1] << 8);
        };
        for (std::uint32_t id = 0; id < patterns.size(); ++id) {
            const std::size_t len = patterns[id].folded.size();
            for (std::uint32_t k = 0; k + 1 < len; ++k) keyed.push_back({twoAt(id, k), {id, k}});
        }
        anyTwo.Build(keyed, 65536);
        for (std::uint32_t id = 0; id < patterns.size(); ++id)
            if (patterns[id].folded.size() >= 2) keyed.push_back({twoAt(id, 0), {id, 0}});
        firstTwo.Build(keyed, 65536);
        for (std::uint32_t id = 0; id < patterns.size(); ++id)
            for (std::uint32_t k = 0; k < patterns[id].folded.size(); ++k)
                keyed.push_back({bytesOf(id)[k], {id, k}});
        anyOne.Build(keyed, 256);
        for (std::uint32_t id = 0; id < patterns.size(); ++id) keyed.push_back({bytesOf(id)[0], {id, 0}});
        firstOne.Build(keyed, 256);
        for (std::uint32_t id = 0; id < patterns.size(); ++id)
            if (patterns[id].folded.size() == 1) keyed.push_back({bytesOf(id)[0], {id, 0}});
        single.Build(keyed, 256);
        for (std::uint32_t id = 0; id < patterns.size(); ++id) {
            const auto last = static_cast<std::uint32_t>(patterns[id].folded.size() - 1);
            keyed.push_back({bytesOf(id)[last], {id, last}});
        }
        lastOne.Build(keyed, 256);
    }

    // Per offset of a target's start from the replacement's (shifted by the longest target), the last
    // pair + 1 of a target that lines up there; false when too many alignments were left to try, for
    // the replacement or, so that a list of thousands of long replacements stays quick to prepare,
    // for the whole list.
    constexpr std::size_t kMostTries = 4096;
    std::size_t triesLeft = std::size_t{1} << 20;
    std::vector<std::uint32_t> until;
    const auto lineUp = [&](const std::string& replacement) {
        const auto* r = reinterpret_cast<const unsigned char*>(replacement.data());
        const auto n = static_cast<std::ptrdiff_t>(replacement.size());
        const auto shift = static_cast<std::ptrdiff_t>(longest);
        until.assign(replacement.size() + longest, 0);
        std::size_t tries = 0;
        // Target `id` beginning at r + d (d may be negative) lines up when each byte of r it covers can
        // fold to its byte. The latest targets first: an earlier one at the same offset adds nothing.
        const auto tryAt = [&](const KeyLists::Entry* first, const KeyLists::Entry* last, std::ptrdiff_t q) {
            for (const KeyLists::Entry* e = last; e != first;) {
                --e;
                const std::uint32_t id = e->first;
                const std::ptrdiff_t d = q - static_cast<std::ptrdiff_t>(e->second);
                std::uint32_t& best = until[static_cast<std::size_t>(d + shift)];
                if (lastPair[id] + 1 <= best) continue;
                if (++tries > kMostTries || triesLeft == 0) return false;
                --triesLeft;
                const std::string& t = patterns[id].folded;
                const auto len = static_cast<std::ptrdiff_t>(t.size());
                bool fits = true;
                for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(0, -d); fits && j < len && d + j < n; ++j) {
                    const auto f = static_cast<unsigned char>(t[static_cast<std::size_t>(j)]);
                    fits = (can[r[d + j]][f >> 6] >> (f & 63)) & 1;
                }
                if (fits) best = lastPair[id] + 1;
            }
            return true;
        };
        // The targets in `lists` under r[q] (and r[q + 1] when `two`) as they can fold.
        const auto lookUp = [&](const KeyLists& lists, std::ptrdiff_t q, bool two) {
            for (const unsigned char a : becomes[r[q]]) {
                if (!two) {
                    const auto [first, last] = lists.Of(a);
                    if (!tryAt(first, last, q)) return false;
                    continue;
                }
                for (const unsigned char b : becomes[r[q + 1]]) {
                    const auto [first, last] = lists.Of(static_cast<std::uint32_t>(a | b << 8));
                    if (!tryAt(first, last, q)) return false;
                }
            }
            return true;
        };
        // The targets that begin at or before the replacement: r[0] under their byte k.
        bool done = n >= 2 ? lookUp(anyTwo, 0, true) && lookUp(lastOne, 0, false) : lookUp(anyOne, 0, false);
        // Those that begin inside it, after its first byte.
        for (std::ptrdiff_t q = 1; done && q < n; ++q)
            done = q + 1 < n ? lookUp(firstTwo, q, true) && lookUp(single, q, false)
                             : lookUp(firstOne, q, false);
        return done;
    };
    std::unordered_map<std::string, std::int32_t> byReplacement;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::string& replacement = pairs[i].replacement;
        if (patternOf[i] < 0 || replacement.empty()) continue;
        auto it = byReplacement.find(replacement);
        if (it == byReplacement.end()) {
            std::int32_t index = -1;
            if (lineUp(replacement)) {
                index = static_cast<std::int32_t>(reaches.size());
                std::vector<Reach>& reach = reaches.emplace_back();
                for (std::size_t k = 0; k < until.size(); ++k)
                    if (until[k] > 0)
                        reach.push_back(
                            {static_cast<std::int32_t>(k) - static_cast<std::int32_t>(longest), until[k]});
            }
            it = byReplacement.emplace(replacement, index).first;
        }
        reachOf[i] = it->second;
    }
}

template <class Accept, class Emit>
void LineCascade::Impl::Scan(std::string_view raw, const unsigned char* folded, std::size_t foldEnd,
                             std::size_t from, std::size_t to, Accept&& accept, Emit&& emit,
                             const std::vector<std::size_t>* only) const {
    const auto* r = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t n = raw.size();
    if (encoding == TextEncoding::Utf8) {
        // A UTF-8 text folds alike from any byte: one folded text serves every place.
        for (std::size_t p = from; p < to; ++p) {
            const auto more = [&](std::size_t) { return std::pair(folded + p, foldEnd - p); };
            Candidates(folded + p, foldEnd - p, more, [&](std::uint32_t id) {
                if (!accept(id)) return;
                const std::string& t = patterns[id].folded;
                if (t.size() > foldEnd - p || std::memcmp(folded + p, t.data(), t.size()) != 0) return;
                emit(id, p, Utf8IsBoundary(raw, p) && Utf8IsBoundary(raw, p + t.size()));
            });
        }
        return;
    }
    // CP932: the bytes at every place are folded as if a character began there; at a character start
    // that is the text's folding, at a trail byte it is how a byte-level tool would read them. The
    // two raw bytes at a place pass `rawFirst` when they can fold to the first two of a target.
    const CaseFoldTable& folds = CaseFolds();
    // The bytes at the place folded, as far as a look-up or a compare has wanted them so far: `have`
    // of them, from the raw bytes before `rawAt`.
    std::string window;  // when the longest target is too long for `local`
    unsigned char local[256];
    unsigned char* bytes = local;
    const std::size_t room = std::max<std::size_t>(longest, 8) + 8;
    if (room > sizeof local) {
        window.resize(room);
        bytes = reinterpret_cast<unsigned char*>(window.data());
    }
    std::size_t have = 0, rawAt = 0;
    const auto foldTo = [&](std::size_t want) {
        while (have < want && rawAt < n) {
            // Eight bytes without a lead byte or a byte of 0x80 or more: their letters folded at once.
            if (rawAt + 8 <= n && have + 8 <= room) {
                std::uint64_t v;
                std::memcpy(&v, r + rawAt, 8);
                constexpr std::uint64_t kOnes = 0x0101010101010101ull;
                if ((v & 0x80 * kOnes) == 0) {
                    const std::uint64_t fromA = v + (0x80 - 'a') * kOnes;      // top bit: 'a' or above
                    const std::uint64_t pastZ = v + (0x80 - 'z' - 1) * kOnes;  // top bit: above 'z'
                    v ^= (fromA & ~pastZ & 0x80 * kOnes) >> 2;
                    std::memcpy(bytes + have, &v, 8);
                    have += 8;
                    rawAt += 8;
                    continue;
                }
            }
            const unsigned char c = r[rawAt];
            if (IsDBCSLeadByte(c) && rawAt + 1 < n) {
                const std::uint16_t code = folds.FoldPair(c, r[rawAt + 1]);
                bytes[have++] = static_cast<unsigned char>(code >> 8);
                bytes[have++] = static_cast<unsigned char>(code & 0xFF);
                rawAt += 2;
            } else {
                bytes[have++] = c >= 'a' && c <= 'z' ? c ^ 0x20 : c;
                ++rawAt;
            }
        }
        return have;
    };
    std::size_t known = from;  // a character start at or before the places still to come
    const std::size_t stop = std::min(to, n);
    // The places with a byte after them that fail `rawFirst` are passed over in a loop of their own.
    const std::uint64_t* const first = rawFirst.data();
    const auto passes = [&](std::size_t p) -> bool {
        return (first[(r[p] | r[p + 1] << 8) >> 6] >> (r[p] & 63)) & 1;
    };
    const std::size_t skipEnd = std::min(stop, n > 0 ? n - 1 : 0);
#ifdef KOTOBANE_LINE_CASCADE_AVX2
    // Before that, blocks of 32 places whose every place has eight bytes left.
    std::size_t blockAt = 0;
    std::uint32_t blockMask = 0;
    bool inBlock = false;
#endif
    std::size_t nextOnly = 0;
    for (std::size_t p = from; p < stop; ++p) {
        bool passed = false;  // p passed every filter in front of the look-ups
        if (only) {
            while (nextOnly < only->size() && (*only)[nextOnly] < p) ++nextOnly;
            if (nextOnly == only->size() || (*only)[nextOnly] >= stop) break;
            p = (*only)[nextOnly];
            if (p < skipEnd && !passes(p)) continue;
        } else {
#ifdef KOTOBANE_LINE_CASCADE_AVX2
            while (vectors && p < skipEnd) {
                if (!inBlock || p >= blockAt + 32) {
                    if (p + 32 + 8 > n) break;
                    blockAt = p;
                    // Every place of the block has eight bytes left and a byte after it (p + 32 < n),
                    // so the places the class mask passes go through the tests below at once.
                    std::uint32_t mask = 0;
                    for (std::uint32_t m = ClassMask(r + p, firstFour, firstSingle); m != 0; m &= m - 1) {
                        const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(m));
                        mask |= (static_cast<std::uint32_t>(passes(at)) &
                                 static_cast<std::uint32_t>(RawMay(r + at)))
                                << (at - p);
                    }
                    blockMask = mask;
                    inBlock = true;
                }
                const std::uint32_t m = blockMask >> (p - blockAt);
                if (m == 0) {
                    p = blockAt + 32;
                    continue;
                }
                p += static_cast<std::size_t>(__builtin_ctz(m));
                passed = true;
                break;
            }
            if (p >= stop) break;
#endif
            if (!passed) {
                while (p < skipEnd && !passes(p)) ++p;
                if (p == stop) break;
            }
        }
        if (!passed && p + 8 <= n) {
            // Then, with eight bytes left, their raw forms.
            if (!RawMay(r + p)) continue;
        } else if (!passed && p + 1 == n &&
                   (!hasClass[0] || !Test(firstOne, r[p] >= 'a' && r[p] <= 'z' ? r[p] ^ 0x20 : r[p]))) {
            continue;
        }
        // A byte after one without a lead-byte value begins a character; from there the run of lead
        // byte values pairs up, so its length to p decides.
        std::size_t q = p;
        while (q > known && IsDBCSLeadByte(r[q - 1])) --q;
        const bool start = (p - q) % 2 == 0;
        known = start ? p : p - 1;
        have = 0;
        rawAt = p;
        const std::size_t avail = std::min<std::size_t>(foldTo(8), 8);
        const auto more = [&](std::size_t want) {
            return std::pair<const unsigned char*, std::size_t>(bytes, foldTo(want));
        };
        Candidates(bytes, avail, more, [&](std::uint32_t id) {
            if (!accept(id)) return;
            const std::string& t = patterns[id].folded;
            if (foldTo(t.size()) < t.size() || std::memcmp(bytes, t.data(), t.size()) != 0) return;
            emit(id, p, start);
        });
    }
}

void LineCascade::Impl::RewriteWhole(std::string_view text, std::string& out,
                                     std::vector<PairOutcome>* outcomes,
                                     std::vector<ChangedRange>* changes) const {
    std::string result;
    std::vector<PairOutcome> counted;
    std::vector<ChangedRange> places;
    if (encoding == TextEncoding::Cp932) {
        RewriteTrace trace;
        TraceRewrite(text, lines, changes != nullptr, {}, trace);
        result = std::move(trace.result);
        counted = std::move(trace.pairs);
        places = std::move(trace.changes);
    } else if (outcomes) {
        counted = CountPairs(text, lines, &result, encoding);
        if (changes) places = ChangedRanges(text, lines, nullptr, encoding);
    } else if (changes) {
        places = ChangedRanges(text, lines, &result, encoding);
    } else {
        result = RewriteText(text, lines, nullptr, encoding);
    }
    const std::size_t base = out.size();
    out += result;
    if (outcomes) {
        for (std::size_t i = 0; i < outcomes->size() && i < counted.size(); ++i) {
            (*outcomes)[i].count += counted[i].count;
            (*outcomes)[i].refused += counted[i].refused;
        }
    }
    if (changes)
        for (const ChangedRange& r : places) AppendRange(*changes, {r.start + base, r.end + base});
}

void LineCascade::Impl::RewritePiece(std::string_view text, std::string& out,
                                     std::vector<PairOutcome>* outcomes,
                                     std::vector<ChangedRange>* changes) const {
    if (patterns.empty()) {
        out.append(text);
        return;
    }
    Work& w = ThreadWork();
    w.Reset();

    // The lines; a long one sends the piece the other way.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        if (end - at > kLongLine) {
            RewriteWhole(text, out, outcomes, changes);
            return;
        }
        LineState line;
        line.start = at;
        line.size = end - at;
        w.lines.push_back(line);
        at = end;
    }
    // The line being rewritten as it stands: in `own` once a pair has changed it.
    bool rebuiltLine = false;
    const auto view = [&](std::uint32_t l) {
        return rebuiltLine ? std::string_view(w.own) : text.substr(w.lines[l].start, w.lines[l].size);
    };
    // The pattern's first pair after `after` (there is one).
    const auto nextPair = [&](std::uint32_t id, std::int64_t after) -> std::uint32_t {
        if (onlyPair[id] != kNoPair) return onlyPair[id];
        const std::vector<std::uint32_t>& list = patterns[id].pairs;
        return *std::upper_bound(list.begin(), list.end(), after,
                                 [](std::int64_t a, std::uint32_t b) { return a < b; });
    };

    // Every target in every line, in one scan of the piece folded once.
    // (A UTF-8 text is folded for it; a CP932 one is read as it stands, folded only where it may match.)
    const bool utf8 = encoding == TextEncoding::Utf8;
    if (utf8) {
        w.folded.assign(text);
        Fold(w.folded.data(), w.folded.size());
    }
    {
        std::uint32_t line = 0;
        std::size_t lineEnd = w.lines.empty() ? 0 : w.lines[0].size;
        Scan(
            text, reinterpret_cast<const unsigned char*>(w.folded.data()), text.size(), 0, text.size(),
            [](std::uint32_t) { return true; },
            [&](std::uint32_t id, std::size_t offset, bool start) {
                while (offset >= lineEnd) lineEnd += w.lines[++line].size;
                LineState& state = w.lines[line];
                if (state.foundCount++ == 0) state.firstFound = static_cast<std::uint32_t>(w.all.size());
                w.all.push_back({id, start, offset - state.start});
            });
    }

    // The bytes around a change within which an occurrence may have come or gone: whether a UTF-8
    // character begins at a byte shows from up to three bytes on either side of it. In CP932 nothing
    // outside an occurrence decides it: the replaced bytes and the replacement are whole characters,
    // so the characters before and after a change stay where they were, and only an occurrence that
    // overlaps the replacement (or, for a deletion, spans the place where it was) is new.
    const std::size_t margin = utf8 ? 4 : 0;
    const auto zone = [&](std::size_t from, std::size_t to, std::size_t size) {
        return ChangedRange{from > margin ? from - margin : 0, std::min(size, to + margin)};
    };

    // Line by line, the pairs whose targets occur in it, in list order; a line they change goes to
    // `out` when they are done, with the unchanged lines before it.
    std::size_t copied = 0;  // the text before this went to `out`
    for (std::uint32_t l = 0; l < w.lines.size(); ++l) {
        if (w.lines[l].foundCount == 0) continue;
        rebuiltLine = false;
        w.lineChanges.clear();
        std::vector<Occurrence>& found = w.found;
        const auto first = w.all.begin() + w.lines[l].firstFound;
        found.assign(first, first + w.lines[l].foundCount);
        for (std::int64_t done = -1;;) {
            // The first pair after the last one run of a target the line holds.
            std::uint32_t pair = kNoPair;
            for (const Occurrence& o : found)
                if (lastPair[o.pattern] > done) pair = std::min(pair, nextPair(o.pattern, done));
            if (pair == kNoPair) break;
            done = pair;
            const auto id = static_cast<std::uint32_t>(patternOf[pair]);
            const std::size_t len = patterns[id].folded.size();
            const std::string& replacement = pairs[pair].replacement;
            std::size_t refused = 0;
            // From the left at character starts, never overlapping; the byte matches off them count
            // as refused, from the left, neither overlapping one another nor inside a taken place.
            w.matches.clear();
            bool any = false;
            std::size_t takenEnd = 0, refusedEnd = 0;
            for (const Occurrence& o : found) {
                if (o.pattern != id) continue;
                any = true;
                if (o.start) {
                    if (o.offset >= takenEnd) {
                        w.matches.push_back(o.offset);
                        takenEnd = o.offset + len;
                    }
                } else if (o.offset >= takenEnd && o.offset >= refusedEnd) {
                    ++refused;
                    refusedEnd = o.offset + len;
                }
            }
            if (!any) continue;
            if (outcomes && pair < outcomes->size()) {
                (*outcomes)[pair].count += w.matches.size();
                (*outcomes)[pair].refused += refused;
            }
            const std::string_view current = view(l);
            w.changing.clear();
            for (const std::size_t m : w.matches)
                if (replacement.size() != len || current.compare(m, len, replacement) != 0)
                    w.changing.push_back(m);
            if (w.changing.empty()) continue;
            // The line again, and its changed places moved into it.
            w.line.clear();
            w.written.clear();
            std::size_t copied = 0, c = 0;
            for (const std::size_t m : w.matches) {
                w.line.append(current, copied, m - copied);
                if (c < w.changing.size() && w.changing[c] == m) {
                    w.written.push_back({w.line.size(), w.line.size() + replacement.size()});
                    ++c;
                }
                w.line.append(replacement);
                copied = m + len;
            }
            w.line.append(current, copied, std::string_view::npos);
            if (changes) {
                std::vector<ChangedRange>& ranges = w.lineChanges;
                // An offset after a changing match moves with its end; one inside it goes to its
                // replacement's start (a start) or end (an end), where the replacement covers the rest.
                w.mapped.clear();
                std::size_t s = 0, t = 0;
                const auto move = [&](std::size_t offset, std::size_t& k, bool isEnd) {
                    while (k < w.changing.size() && w.changing[k] + len <= offset) ++k;
                    if (k < w.changing.size() && w.changing[k] < offset)
                        return isEnd ? w.written[k].end : w.written[k].start;
                    if (k == 0) return offset;
                    return offset - (w.changing[k - 1] + len) + w.written[k - 1].end;
                };
                for (const ChangedRange& r : ranges) {
                    const std::size_t from = move(r.start, s, false);
                    w.mapped.push_back({from, std::max(from, move(r.end, t, true))});
                }
                w.merged.clear();
                std::size_t a = 0, b = 0;
                while (a < w.mapped.size() || b < w.written.size()) {
                    const bool fromMapped = b == w.written.size() ||
                                            (a < w.mapped.size() && w.mapped[a].start <= w.written[b].start);
                    AppendRange(w.merged, fromMapped ? w.mapped[a++] : w.written[b++]);
                }
                ranges.swap(w.merged);
            }

            // The occurrences away from the changes stay, moved; near them the line is searched again,
            // for the later pairs only.
            const std::size_t oldSize = current.size();
            w.oldZones.clear();
            w.newZones.clear();
            for (std::size_t k = 0; k < w.changing.size(); ++k) {
                AppendRange(w.oldZones, zone(w.changing[k], w.changing[k] + len, oldSize));
                AppendRange(w.newZones, zone(w.written[k].start, w.written[k].end, w.line.size()));
            }
            w.kept.clear();
            std::size_t z = 0;
            c = 0;
            for (const Occurrence& o : found) {
                if (lastPair[o.pattern] <= pair) continue;
                const std::size_t end = o.offset + lengthOf[o.pattern];
                while (z < w.oldZones.size() && w.oldZones[z].end <= o.offset) ++z;
                if (z < w.oldZones.size() && w.oldZones[z].start < end) continue;
                while (c < w.changing.size() && w.changing[c] + len <= o.offset) ++c;
                w.kept.push_back({o.pattern, o.start, o.offset + c * replacement.size() - c * len});
            }
            w.own.swap(w.line);
            rebuiltLine = true;
            const std::string_view rebuilt = w.own;
            const std::size_t keptBefore = w.kept.size();
            // A later target found again is kept when it overlaps a replacement (or spans a deletion).
            const auto keepNear = [&](std::uint32_t other, std::size_t offset, bool start) {
                const std::size_t end = offset + lengthOf[other];
                for (const ChangedRange& near : w.newZones) {
                    if (near.start >= end) break;
                    if (near.end > offset) {
                        w.kept.push_back({other, start, offset});
                        return;
                    }
                }
            };
            // Where the replacement's reach is known, only the places where a later target may line
            // up with it are looked at.
            const std::int32_t reach = reachOf[pair];
            if (reach >= 0) {
                w.places.clear();
                for (std::size_t k = 0; k < w.changing.size(); ++k)
                    for (const Reach& at : reaches[static_cast<std::size_t>(reach)]) {
                        const std::ptrdiff_t place =
                            static_cast<std::ptrdiff_t>(w.written[k].start) + at.offset;
                        if (at.until > pair + 1 && place >= 0 &&
                            static_cast<std::size_t>(place) < rebuilt.size())
                            w.places.push_back(static_cast<std::size_t>(place));
                    }
                if (w.changing.size() > 1) {
                    std::sort(w.places.begin(), w.places.end());
                    w.places.erase(std::unique(w.places.begin(), w.places.end()), w.places.end());
                }
                if (!w.places.empty()) {
                    std::size_t q = w.places.front();
                    while (q > 0 && IsDBCSLeadByte(rebuilt[q - 1])) --q;
                    const std::size_t to = w.places.back() + 1;
                    Scan(
                        rebuilt, nullptr, std::min(rebuilt.size(), to + longest), q, to,
                        [&](std::uint32_t other) { return lastPair[other] > pair; }, keepNear, &w.places);
                }
            }
            for (std::size_t k = 0; reach < 0 && k < w.newZones.size();) {
                const std::size_t from =
                    w.newZones[k].start > longest ? w.newZones[k].start - longest + 1 : 0;
                std::size_t to = w.newZones[k].end;
                for (++k; k < w.newZones.size() && w.newZones[k].start < to + longest; ++k)
                    to = w.newZones[k].end;
                std::size_t q = from;
                if (encoding == TextEncoding::Cp932)
                    while (q > 0 && IsDBCSLeadByte(rebuilt[q - 1])) --q;
                else
                    while (q > 0 && !Utf8IsBoundary(rebuilt, q)) --q;
                const std::size_t foldEnd = std::min(rebuilt.size(), to + longest + margin);
                if (utf8) {
                    if (w.foldedLine.size() < rebuilt.size()) w.foldedLine.resize(rebuilt.size());
                    std::memcpy(w.foldedLine.data() + q, rebuilt.data() + q, foldEnd - q);
                    Fold(w.foldedLine.data() + q, foldEnd - q);
                }
                Scan(
                    rebuilt, reinterpret_cast<const unsigned char*>(w.foldedLine.data()), foldEnd, q, to,
                    [&](std::uint32_t other) { return lastPair[other] > pair; }, keepNear);
            }
            if (keptBefore < w.kept.size())
                std::sort(w.kept.begin(), w.kept.end(),
                          [](const Occurrence& a, const Occurrence& b) { return a.offset < b.offset; });
            found.swap(w.kept);
        }
        if (!rebuiltLine) continue;
        out.append(text, copied, w.lines[l].start - copied);
        const std::size_t base = out.size();
        out.append(w.own);
        if (changes)
            for (const ChangedRange& r : w.lineChanges) AppendRange(*changes, {r.start + base, r.end + base});
        copied = w.lines[l].start + w.lines[l].size;
    }
    out.append(text, copied);
}

LineCascade::LineCascade(const std::vector<std::string>& pairLines, TextEncoding encoding)
    : impl_(std::make_unique<Impl>()) {
    impl_->lines = pairLines;
    impl_->encoding = encoding;
    impl_->pairs.reserve(pairLines.size());
    for (const std::string& line : pairLines) {
        ReplacePair pair = SplitPairLine(line, encoding);
        if (!AppliesToPair(pair, encoding)) impl_->applies = false;
        impl_->pairs.push_back(std::move(pair));
    }
    impl_->Prepare();
}

LineCascade::~LineCascade() = default;
LineCascade::LineCascade(LineCascade&&) noexcept = default;
LineCascade& LineCascade::operator=(LineCascade&&) noexcept = default;

bool LineCascade::Applies() const {
    return impl_->applies;
}

bool LineCascade::AppliesTo(const std::vector<std::string>& pairLines, TextEncoding encoding) {
    return std::all_of(pairLines.begin(), pairLines.end(), [&](const std::string& line) {
        return AppliesToPair(SplitPairLine(line, encoding), encoding);
    });
}

std::size_t LineCascade::PairCount() const {
    return impl_->lines.size();
}

void LineCascade::Rewrite(std::string_view text, std::string& out, std::vector<PairOutcome>* pairs,
                          std::vector<ChangedRange>* changes) const {
    if (!impl_->applies) {
        impl_->RewriteWhole(text, out, pairs, changes);
        return;
    }
    // Pieces small enough that a piece's lines and occurrences stay in the cache.
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = LinePieceEnd(text, from, kWorkPiece);
        impl_->RewritePiece(text.substr(from, end - from), out, pairs, changes);
        from = end;
    }
}

std::size_t LinePieceEnd(std::string_view text, std::size_t from, std::size_t limit) {
    if (from >= text.size()) return text.size();
    const std::size_t stop = std::min(text.size(), from + limit);
    if (stop == text.size()) return stop;
    for (std::size_t i = stop; i > from; --i)
        if (text[i - 1] == '\n') return i;
    const std::size_t next = text.find('\n', stop);
    return next == std::string_view::npos ? text.size() : next + 1;
}

}  // namespace kotobane
