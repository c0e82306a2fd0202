#include "rewrite/LineCascade.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <queue>
#include <unordered_map>

#include "rewrite/Rewrite.h"
#include "rewrite/RewriteTrace.h"
#include "textutil/CodePage.h"
#include "textutil/Utf8Text.h"

namespace kotobane {

namespace {

// A line this long goes, with the rest of its piece, through the report's pass over the whole piece:
// rebuilding and searching a line again after each pair that changes it would cost too much there.
constexpr std::size_t kLongLine = 64 * 1024;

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

// The first bytes of a folded target a look-up is made by: 1, 2, 3, 4 (targets of 4 to 7 bytes) or
// 8 (targets of 8 bytes or more).
constexpr std::size_t kKeyClasses = 5;
constexpr std::size_t kKeyLength[kKeyClasses] = {1, 2, 3, 4, 8};

std::size_t ClassOf(std::size_t length) {
    return length >= 8 ? 4 : length >= 4 ? 3 : length - 1;
}

std::uint64_t KeyOf(const unsigned char* p, std::size_t cls) {
    std::uint64_t key = 0;
    std::memcpy(&key, p, kKeyLength[cls]);
    return key;
}

// Pattern ids by the first bytes of their targets: open addressing, a power of two of slots.
class KeyTable {
public:
    void Build(const std::unordered_map<std::uint64_t, std::vector<std::uint32_t>>& groups) {
        std::size_t size = 16;
        while (size < groups.size() * 2) size *= 2;
        FMask = size - 1;
        FKeys.assign(size, 0);
        FBegin.assign(size, 0);
        FEnd.assign(size, 0);
        FIds.clear();
        for (const auto& [key, ids] : groups) {
            std::size_t slot = Slot(key);
            while (FEnd[slot] != FBegin[slot]) slot = (slot + 1) & FMask;
            FKeys[slot] = key;
            FBegin[slot] = static_cast<std::uint32_t>(FIds.size());
            FIds.insert(FIds.end(), ids.begin(), ids.end());
            FEnd[slot] = static_cast<std::uint32_t>(FIds.size());
        }
    }

    bool Empty() const { return FIds.empty(); }

    // The ids under `key`: [first, last).
    std::pair<const std::uint32_t*, const std::uint32_t*> Find(std::uint64_t key) const {
        for (std::size_t slot = Slot(key);; slot = (slot + 1) & FMask) {
            if (FEnd[slot] == FBegin[slot]) return {nullptr, nullptr};
            if (FKeys[slot] == key) return {FIds.data() + FBegin[slot], FIds.data() + FEnd[slot]};
        }
    }

private:
    std::size_t Slot(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & FMask;
    }

    std::size_t FMask = 0;
    std::vector<std::uint64_t> FKeys;
    std::vector<std::uint32_t> FBegin;
    std::vector<std::uint32_t> FEnd;
    std::vector<std::uint32_t> FIds;
};

// One folded target and the pairs that have it, in list order.
struct Pattern {
    std::string folded;
    std::vector<std::uint32_t> pairs;
};

// A place where a pattern's folded target occurs in a line, as the line stood at `version`. `start`:
// the place begins and ends where characters do (a match the rewrite may take); otherwise it is a
// byte match a byte-level tool would make (refused).
struct Occurrence {
    std::uint32_t line;
    std::uint32_t version;
    std::size_t offset;
    bool start;
};

struct LineState {
    std::size_t start = 0;  // in the piece, while not rebuilt
    std::size_t size = 0;
    std::uint32_t version = 0;
    std::int32_t own = -1;      // index of its rebuilt bytes
    std::int32_t changes = -1;  // index of its changed places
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
    std::vector<std::string> owned;
    std::vector<std::vector<ChangedRange>> changes;
    std::vector<std::vector<Occurrence>> found;  // per pattern
    std::vector<char> sorted;                    // per pattern: `found` is in line and offset order
    std::vector<char> pending;                   // per pattern: a pair of it waits in `queue`
    std::vector<std::uint32_t> touched;          // the patterns with anything in `found` or `pending`
    std::vector<char> isTouched;
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> queue;
    std::vector<Occurrence> group;
    std::vector<std::uint32_t> rebuilt;
    std::vector<std::size_t> matches;
    std::vector<std::size_t> changing;
    std::vector<ChangedRange> written;
    std::vector<ChangedRange> mapped;
    std::vector<ChangedRange> merged;
    std::string line;
    std::string foldedLine;

    void Reset(std::size_t patterns) {
        for (std::uint32_t p : touched) {
            if (p < found.size()) found[p].clear();
            if (p < pending.size()) pending[p] = 0;
            if (p < isTouched.size()) isTouched[p] = 0;
        }
        touched.clear();
        if (found.size() < patterns) {
            found.resize(patterns);
            sorted.resize(patterns, 1);
            pending.resize(patterns, 0);
            isTouched.resize(patterns, 0);
        }
        while (!queue.empty()) queue.pop();
        lines.clear();
        owned.clear();
        changes.clear();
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

    // The filter in front of the look-ups: a bit per first two folded bytes of some target (for a
    // target of one byte, every second byte), a bit per first byte of a target of one byte, and a
    // hashed bit per first four bytes of a target of four bytes or more.
    std::vector<std::uint64_t> firstTwo = std::vector<std::uint64_t>(65536 / 64, 0);
    std::vector<std::uint64_t> firstOne = std::vector<std::uint64_t>(4, 0);
    static constexpr unsigned kQuadBits = 18;
    std::vector<std::uint64_t> quads = std::vector<std::uint64_t>((1u << kQuadBits) / 64, 0);
    bool hasClass[kKeyClasses] = {};
    bool hasShort = false;  // targets of 1 to 3 bytes
    KeyTable table[kKeyClasses];

    static std::size_t QuadBit(const unsigned char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return (v * 0x9E3779B1u) >> (32 - kQuadBits);
    }
    static bool Test(const std::vector<std::uint64_t>& bits, std::size_t i) {
        return (bits[i >> 6] >> (i & 63)) & 1;
    }
    static void Set(std::vector<std::uint64_t>& bits, std::size_t i) { bits[i >> 6] |= 1ull << (i & 63); }

    void Prepare();
    void Fold(char* p, std::size_t n) const {
        if (encoding == TextEncoding::Cp932)
            CaseFoldBuff(p, n);
        else
            Utf8CaseFoldBuff(p, n);
    }

    // The patterns whose folded target is at `key` (`avail` bytes of it there; for a target longer
    // than 8 bytes only its first 8 are compared): `visit(pattern)` for each.
    template <class Visit>
    void Candidates(const unsigned char* key, std::size_t avail, Visit&& visit) const {
        if (avail == 0) return;
        if (avail == 1) {
            if (!hasClass[0] || !Test(firstOne, key[0])) return;
        } else if (!Test(firstTwo, key[0] | key[1] << 8)) {
            return;
        }
        const bool quad = avail >= 4 && (hasClass[3] || hasClass[4]) && Test(quads, QuadBit(key));
        if (!hasShort && !quad) return;
        for (std::size_t cls = 0; cls < kKeyClasses; ++cls) {
            if (!hasClass[cls] || avail < kKeyLength[cls]) continue;
            if (cls >= 3 && !quad) continue;
            const auto [first, last] = table[cls].Find(KeyOf(key, cls));
            for (const std::uint32_t* it = first; it != last; ++it) visit(*it);
        }
    }

    // Every occurrence in `raw` (folded: `folded`) of the targets of the patterns `accept` takes:
    // `emit(pattern, offset, start)`. `raw` begins where a character begins.
    template <class Accept, class Emit>
    void Scan(std::string_view raw, const unsigned char* folded, Accept&& accept, Emit&& emit) const;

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
    for (std::uint32_t id = 0; id < patterns.size(); ++id) {
        const Pattern& pattern = patterns[id];
        lastPair[id] = pattern.pairs.back();
        const auto* t = reinterpret_cast<const unsigned char*>(pattern.folded.data());
        const std::size_t len = pattern.folded.size();
        const std::size_t cls = ClassOf(len);
        hasClass[cls] = true;
        if (len < 4) hasShort = true;
        groups[cls][KeyOf(t, cls)].push_back(id);
        if (len == 1) {
            Set(firstOne, t[0]);
            for (unsigned b = 0; b < 256; ++b) Set(firstTwo, t[0] | b << 8);
        } else {
            Set(firstTwo, t[0] | t[1] << 8);
        }
        if (len >= 4) Set(quads, QuadBit(t));
    }
    for (std::size_t cls = 0; cls < kKeyClasses; ++cls) table[cls].Build(groups[cls]);
}

template <class Accept, class Emit>
void LineCascade::Impl::Scan(std::string_view raw, const unsigned char* folded, Accept&& accept,
                             Emit&& emit) const {
    const auto* r = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t n = raw.size();
    if (encoding == TextEncoding::Utf8) {
        // A UTF-8 text folds alike from any byte: one folded text serves every place.
        for (std::size_t p = 0; p < n; ++p) {
            Candidates(folded + p, n - p, [&](std::uint32_t id) {
                if (!accept(id)) return;
                const std::string& t = patterns[id].folded;
                if (t.size() > n - p || std::memcmp(folded + p, t.data(), t.size()) != 0) return;
                emit(id, p, Utf8IsBoundary(raw, p) && Utf8IsBoundary(raw, p + t.size()));
            });
        }
        return;
    }
    // CP932: at a character start the text's folding holds; at a trail byte the bytes are folded as if
    // a character began there (the way a byte-level tool would read them).
    const CaseFoldTable& folds = CaseFolds();
    const auto foldFrom = [&](std::size_t p, unsigned char* to, std::size_t want) {
        std::size_t k = 0;
        while (k < want && p < n) {
            const unsigned char c = r[p];
            if (IsDBCSLeadByte(c) && p + 1 < n) {
                const std::uint16_t code = folds.FoldPair(c, r[p + 1]);
                to[k++] = static_cast<unsigned char>(code >> 8);
                to[k++] = static_cast<unsigned char>(code & 0xFF);
                p += 2;
            } else {
                to[k++] = c >= 'a' && c <= 'z' ? c ^ 0x20 : c;
                ++p;
            }
        }
        return k;
    };
    std::string window;
    unsigned char key[10];
    for (std::size_t i = 0; i < n;) {
        Candidates(folded + i, n - i, [&](std::uint32_t id) {
            if (!accept(id)) return;
            const std::string& t = patterns[id].folded;
            if (t.size() > n - i || std::memcmp(folded + i, t.data(), t.size()) != 0) return;
            emit(id, i, true);
        });
        if (!IsDBCSLeadByte(r[i]) || i + 1 >= n) {
            ++i;
            continue;
        }
        const std::size_t p = i + 1;  // a trail byte
        i += 2;
        std::size_t avail = foldFrom(p, key, 2);
        if (avail >= 2 ? !Test(firstTwo, key[0] | key[1] << 8) : !(hasClass[0] && Test(firstOne, key[0])))
            continue;
        avail = foldFrom(p, key, 8);
        Candidates(key, std::min<std::size_t>(avail, 8), [&](std::uint32_t id) {
            if (!accept(id)) return;
            const std::string& t = patterns[id].folded;
            if (t.size() <= std::min<std::size_t>(avail, 8)) {
                if (std::memcmp(key, t.data(), t.size()) != 0) return;
            } else {
                window.resize(t.size() + 1);
                auto* w = reinterpret_cast<unsigned char*>(window.data());
                if (foldFrom(p, w, t.size()) < t.size() || std::memcmp(w, t.data(), t.size()) != 0) return;
            }
            emit(id, p, false);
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
    Work& w = ThreadWork();
    w.Reset(patterns.size());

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
    const auto view = [&](std::uint32_t l) {
        const LineState& line = w.lines[l];
        return line.own >= 0 ? std::string_view(w.owned[static_cast<std::size_t>(line.own)])
                             : text.substr(line.start, line.size);
    };
    const auto nextPair = [&](std::uint32_t id, std::int64_t after) -> std::int64_t {
        const std::vector<std::uint32_t>& list = patterns[id].pairs;
        const auto it = std::upper_bound(list.begin(), list.end(), after,
                                         [](std::int64_t a, std::uint32_t b) { return a < b; });
        return it == list.end() ? -1 : *it;
    };
    const auto record = [&](std::uint32_t id, std::uint32_t line, std::size_t offset, bool start,
                            std::int64_t after) {
        std::vector<Occurrence>& list = w.found[id];
        if (!list.empty() &&
            (list.back().line > line || (list.back().line == line && list.back().offset > offset)))
            w.sorted[id] = 0;
        list.push_back({line, w.lines[line].version, offset, start});
        if (!w.isTouched[id]) {
            w.isTouched[id] = 1;
            w.sorted[id] = 1;
            w.touched.push_back(id);
        }
        if (!w.pending[id]) {
            w.pending[id] = 1;
            w.queue.push(static_cast<std::uint32_t>(nextPair(id, after)));
        }
    };

    // Every target in every line, in one scan of the piece folded once.
    w.folded.assign(text);
    Fold(w.folded.data(), w.folded.size());
    {
        std::uint32_t line = 0;
        std::size_t lineEnd = w.lines.empty() ? 0 : w.lines[0].size;
        const auto* folded = reinterpret_cast<const unsigned char*>(w.folded.data());
        Scan(
            text, folded, [](std::uint32_t) { return true; },
            [&](std::uint32_t id, std::size_t offset, bool start) {
                while (offset >= lineEnd) lineEnd += w.lines[++line].size;
                record(id, line, offset - w.lines[line].start, start, -1);
            });
    }

    // The pairs that occur anywhere, in list order.
    while (!w.queue.empty()) {
        const std::uint32_t pair = w.queue.top();
        w.queue.pop();
        const auto id = static_cast<std::uint32_t>(patternOf[pair]);
        w.pending[id] = 0;
        const std::size_t len = patterns[id].folded.size();
        const std::string& replacement = pairs[pair].replacement;
        const bool later = lastPair[id] > pair;

        w.group.swap(w.found[id]);
        w.found[id].clear();
        std::erase_if(w.group, [&](const Occurrence& o) { return o.version != w.lines[o.line].version; });
        if (!w.sorted[id])
            std::sort(w.group.begin(), w.group.end(), [](const Occurrence& a, const Occurrence& b) {
                return a.line != b.line ? a.line < b.line : a.offset < b.offset;
            });
        w.sorted[id] = 1;
        w.rebuilt.clear();
        std::size_t count = 0, refused = 0;
        for (std::size_t g = 0; g < w.group.size();) {
            const std::uint32_t l = w.group[g].line;
            std::size_t e = g;
            while (e < w.group.size() && w.group[e].line == l) ++e;
            // From the left at character starts, never overlapping; the byte matches off them count
            // as refused, from the left, neither overlapping one another nor inside a taken place.
            w.matches.clear();
            std::size_t takenEnd = 0, refusedEnd = 0;
            for (std::size_t k = g; k < e; ++k) {
                const std::size_t at = w.group[k].offset;
                if (w.group[k].start) {
                    if (at >= takenEnd) {
                        w.matches.push_back(at);
                        takenEnd = at + len;
                    }
                } else if (at >= takenEnd && at >= refusedEnd) {
                    ++refused;
                    refusedEnd = at + len;
                }
            }
            count += w.matches.size();
            const std::string_view current = view(l);
            w.changing.clear();
            for (const std::size_t m : w.matches)
                if (replacement.size() != len || current.compare(m, len, replacement) != 0)
                    w.changing.push_back(m);
            if (w.changing.empty()) {
                if (later) w.found[id].insert(w.found[id].end(), w.group.begin() + g, w.group.begin() + e);
                g = e;
                continue;
            }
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
            LineState& state = w.lines[l];
            if (changes) {
                if (state.changes < 0) {
                    state.changes = static_cast<std::int32_t>(w.changes.size());
                    w.changes.emplace_back();
                }
                std::vector<ChangedRange>& ranges = w.changes[static_cast<std::size_t>(state.changes)];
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
            if (state.own < 0) {
                state.own = static_cast<std::int32_t>(w.owned.size());
                w.owned.emplace_back();
            }
            w.owned[static_cast<std::size_t>(state.own)].swap(w.line);
            state.size = w.owned[static_cast<std::size_t>(state.own)].size();
            ++state.version;
            w.rebuilt.push_back(l);
            g = e;
        }
        if (outcomes && pair < outcomes->size()) {
            (*outcomes)[pair].count += count;
            (*outcomes)[pair].refused += refused;
        }
        // The rebuilt lines searched again, for the later pairs only.
        for (const std::uint32_t l : w.rebuilt) {
            const std::string_view current = view(l);
            w.foldedLine.assign(current);
            Fold(w.foldedLine.data(), w.foldedLine.size());
            Scan(
                current, reinterpret_cast<const unsigned char*>(w.foldedLine.data()),
                [&](std::uint32_t other) { return lastPair[other] > pair; },
                [&](std::uint32_t other, std::size_t offset, bool start) {
                    record(other, l, offset, start, pair);
                });
        }
        if (!w.pending[id] && !w.found[id].empty()) {
            const std::int64_t next = nextPair(id, pair);
            if (next >= 0) {
                w.pending[id] = 1;
                w.queue.push(static_cast<std::uint32_t>(next));
            }
        }
    }

    // The lines as they stand now, one after the other.
    for (std::uint32_t l = 0; l < w.lines.size(); ++l) {
        const std::size_t base = out.size();
        out.append(view(l));
        if (changes && w.lines[l].changes >= 0)
            for (const ChangedRange& r : w.changes[static_cast<std::size_t>(w.lines[l].changes)])
                AppendRange(*changes, {r.start + base, r.end + base});
    }
}

LineCascade::LineCascade(const std::vector<std::string>& pairLines, TextEncoding encoding)
    : impl_(std::make_unique<Impl>()) {
    impl_->lines = pairLines;
    impl_->encoding = encoding;
    impl_->pairs.reserve(pairLines.size());
    for (const std::string& line : pairLines) {
        ReplacePair pair = SplitPairLine(line, encoding);
        if (pair.target.find('\n') != std::string::npos) impl_->applies = false;
        if (encoding == TextEncoding::Cp932 &&
            (EndsInLoneLead(pair.target) || EndsInLoneLead(pair.replacement)))
            impl_->applies = false;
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

std::size_t LineCascade::PairCount() const {
    return impl_->lines.size();
}

void LineCascade::Rewrite(std::string_view text, std::string& out, std::vector<PairOutcome>* pairs,
                          std::vector<ChangedRange>* changes) const {
    if (!impl_->applies) {
        impl_->RewriteWhole(text, out, pairs, changes);
        return;
    }
    impl_->RewritePiece(text, out, pairs, changes);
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
