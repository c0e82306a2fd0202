#include "rewrite/PairInteractions.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "textutil/CodePage.h"

namespace kotobane {

std::vector<std::size_t> CharacterBoundaries(std::string_view s) {
    std::vector<std::size_t> at;
    std::size_t i = 0;
    while (i < s.size()) {
        at.push_back(i);
        i += IsDBCSLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
    }
    at.push_back(s.size());
    return at;
}

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The first two bytes of a text (a text of one byte shares its number with those that follow it by a
// zero byte).
std::size_t StartOf(std::string_view text) {
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    return byte(0) << 8 | byte(1);
}

// Texts, each with the rows that hold it in the order they were added: views into strings that
// outlive the table. Finish before the first look-up.
class RowsByText {
public:
    // The text's number in the table.
    std::size_t Add(std::string_view text, std::size_t row) {
        FStarts[StartOf(text)] = true;
        const auto [at, added] = FIds.try_emplace(text, FIds.size());
        FAdded.emplace_back(at->second, row);
        return at->second;
    }

    void Finish() {
        FStart.assign(FIds.size() + 1, 0);
        for (const auto& [id, row] : FAdded) ++FStart[id + 1];
        for (std::size_t id = 0; id < FIds.size(); ++id) FStart[id + 1] += FStart[id];
        FRows.resize(FAdded.size());
        std::vector<std::size_t> next(FStart.begin(), FStart.end() - 1);
        for (const auto& [id, row] : FAdded) FRows[next[id]++] = row;
        FAdded = {};
    }

    std::size_t Find(std::string_view text) const {
        if (!FStarts[StartOf(text)]) return kNone;
        const auto at = FIds.find(text);
        return at == FIds.end() ? kNone : at->second;
    }

    std::span<const std::size_t> Rows(std::string_view text) const {
        const std::size_t id = Find(text);
        if (id == kNone) return {};
        return {FRows.data() + FStart[id], FStart[id + 1] - FStart[id]};
    }

    std::size_t Size() const { return FIds.size(); }

    void Reserve(std::size_t texts) {
        FIds.reserve(texts);
        FAdded.reserve(texts);
    }

private:
    std::vector<bool> FStarts = std::vector<bool>(1 << 16);  // by StartOf: whether a text begins so
    std::unordered_map<std::string_view, std::size_t> FIds;
    std::vector<std::pair<std::size_t, std::size_t>> FAdded;  // (text, row) until Finish
    std::vector<std::size_t> FStart, FRows;
};

// The rows of an ascending list that come after `row`.
std::span<const std::size_t> After(std::span<const std::size_t> rows, std::size_t row) {
    return rows.subspan(
        static_cast<std::size_t>(std::upper_bound(rows.begin(), rows.end(), row) - rows.begin()));
}

// The character boundaries of many texts, kept in one array.
class Boundaries {
public:
    void Add(std::string_view s) {
        FStart.push_back(FAt.size());
        for (std::size_t i = 0; i < s.size(); i += IsDBCSLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1)
            FAt.push_back(i);
        FAt.push_back(s.size());
    }
    void Finish() { FStart.push_back(FAt.size()); }
    std::span<const std::size_t> Of(std::size_t i) const {
        return {FAt.data() + FStart[i], FStart[i + 1] - FStart[i]};
    }

private:
    std::vector<std::size_t> FAt, FStart;
};

}  // namespace

struct InteractionIndex::Tables {
    explicit Tables(const std::vector<ReplacePair>& p) : pairs(p) {}

    const std::vector<ReplacePair>& pairs;
    bool meetings = true;
    std::vector<std::string> target, replacement;  // folded; empty both for an empty target
    Boundaries targetAt, replacementAt;
    RowsByText whole, prefix, suffix, replacements;
    std::vector<bool> targetLength;  // by length: whether a target has it
    std::size_t longest = 0;
    std::vector<std::size_t> group;  // row -> its replacement's number in `replacements`, or kNone
    // The sources, per number of a replacement; and how many have a replacement of each length.
    std::vector<std::vector<std::size_t>> sources;
    std::vector<std::size_t> sourceLength;
    std::size_t longestSource = 0;
};

InteractionIndex::InteractionIndex(const std::vector<ReplacePair>& pairs, bool meetings)
    : F(std::make_unique<Tables>(pairs)) {
    Tables& t = *F;
    t.meetings = meetings;
    const std::size_t rows = pairs.size();
    t.target.resize(rows);
    t.replacement.resize(rows);
    t.group.assign(rows, kNone);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        if (pairs[i].target.empty()) continue;
        t.target[i] = AnsiCaseFold(pairs[i].target);
        t.replacement[i] = AnsiCaseFold(pairs[i].replacement);
        t.longest = std::max(t.longest, t.target[i].size());
        characters += t.target[i].size();
    }
    t.targetLength.assign(t.longest + 1, false);
    t.whole.Reserve(rows);
    t.replacements.Reserve(rows);
    if (meetings) {
        t.prefix.Reserve(characters);
        t.suffix.Reserve(characters);
    }
    for (std::size_t i = 0; i < rows; ++i) {
        t.targetAt.Add(t.target[i]);
        t.replacementAt.Add(t.replacement[i]);
    }
    t.targetAt.Finish();
    t.replacementAt.Finish();
    // Without ForEachMeeting, a beginning of a target is looked up only as an end of a replacement,
    // and an end of a target only as a beginning of one: their first two bytes and the last byte of
    // the ends leave most of the others out.
    std::vector<bool> endStart, endLast, beginningStart;
    if (!meetings) {
        endStart.assign(1 << 16, false);
        endLast.assign(256, false);
        beginningStart.assign(1 << 16, false);
        for (std::size_t i = 0; i < rows; ++i) {
            const std::string_view r = t.replacement[i];
            if (r.empty()) continue;
            const std::span<const std::size_t> rt = t.replacementAt.Of(i);
            for (std::size_t k = 0; k + 1 < rt.size(); ++k) {
                endStart[StartOf(r.substr(rt[k]))] = true;
                beginningStart[StartOf(r.substr(0, rt[k + 1]))] = true;
            }
            endLast[static_cast<unsigned char>(r.back())] = true;
        }
    }
    const auto endOfSome = [&](std::string_view s) {
        return meetings || (endStart[StartOf(s)] && endLast[static_cast<unsigned char>(s.back())]);
    };
    const auto beginningOfSome = [&](std::string_view s) { return meetings || beginningStart[StartOf(s)]; };
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string& target = t.target[i];
        if (target.empty()) continue;
        t.whole.Add(target, i);
        if (!t.replacement[i].empty()) t.group[i] = t.replacements.Add(t.replacement[i], i);
        t.targetLength[target.size()] = true;
        const std::span<const std::size_t> at = t.targetAt.Of(i);
        const std::string_view view = target;
        for (std::size_t k = 1; k + 1 < at.size(); ++k) {
            if (endOfSome(view.substr(0, at[k]))) t.prefix.Add(view.substr(0, at[k]), i);
            if (beginningOfSome(view.substr(at[k]))) t.suffix.Add(view.substr(at[k]), i);
        }
    }
    for (RowsByText* table : {&t.whole, &t.prefix, &t.suffix, &t.replacements}) table->Finish();
    t.sources.resize(t.replacements.Size());
    t.sourceLength.assign(t.longest + 1, 0);
}

InteractionIndex::~InteractionIndex() = default;

void InteractionIndex::ForEachMeeting(std::size_t i, const InteractionNote& note) const {
    const Tables& t = *F;
    if (!t.meetings) throw std::logic_error("InteractionIndex: made without the tables of ForEachMeeting");
    const std::string_view target = t.target[i];
    if (target.empty()) return;
    const std::span<const std::size_t> at = t.targetAt.Of(i);
    // Targets inside this one (and the same target).
    for (std::size_t s = 0; s + 1 < at.size(); ++s)
        for (std::size_t e = s + 1; e < at.size(); ++e) {
            if (!t.targetLength[at[e] - at[s]]) continue;
            for (const std::size_t j : t.whole.Rows(target.substr(at[s], at[e] - at[s])))
                if (j != i) note(std::min(i, j), std::max(i, j), InteractionKind::Contains, false);
        }
    // Targets that begin with an end of this one.
    for (std::size_t s = 1; s + 1 < at.size(); ++s)
        for (const std::size_t j : t.prefix.Rows(target.substr(at[s])))
            if (j != i) note(std::min(i, j), std::max(i, j), InteractionKind::Overlaps, false);
}

void InteractionIndex::ForEachMadeBy(std::size_t i, const InteractionNote& note) const {
    const Tables& t = *F;
    const std::string_view r = t.replacement[i];
    if (r.empty()) return;
    const std::span<const std::size_t> rt = t.replacementAt.Of(i);
    // Later targets this replacement makes: alone, or joined with what stands before or after it.
    for (std::size_t s = 0; s + 1 < rt.size(); ++s)
        for (std::size_t e = s + 1; e < rt.size() && rt[e] - rt[s] <= t.longest; ++e) {
            if (!t.targetLength[rt[e] - rt[s]]) continue;
            const std::string_view piece = r.substr(rt[s], rt[e] - rt[s]);
            for (const std::size_t j : After(t.whole.Rows(piece), i)) {
                const bool undo =
                    piece.size() == r.size() && AnsiSameText(t.pairs[j].replacement, t.pairs[i].target);
                note(i, j, undo ? InteractionKind::Undoes : InteractionKind::Creates, false);
            }
        }
    for (std::size_t s = 0; s + 1 < rt.size(); ++s) {
        if (r.size() - rt[s] >= t.longest) continue;
        for (const std::size_t j : After(t.prefix.Rows(r.substr(rt[s])), i))  // the end begins a target
            note(i, j, InteractionKind::Creates, true);
    }
    for (std::size_t e = 1; e < rt.size() && rt[e] < t.longest; ++e)
        for (const std::size_t j : After(t.suffix.Rows(r.substr(0, rt[e])), i))  // the start ends a target
            note(i, j, InteractionKind::Creates, true);
}

void InteractionIndex::ForEachInside(std::size_t j, const InteractionNote& note) const {
    const Tables& t = *F;
    const std::string_view target = t.target[j];
    if (t.longestSource == 0 || target.empty()) return;
    // Replacements that stand inside this target with text on both sides.
    const std::span<const std::size_t> at = t.targetAt.Of(j);
    for (std::size_t s = 1; s + 2 < at.size(); ++s)
        for (std::size_t e = s + 1; e + 1 < at.size() && at[e] - at[s] <= t.longestSource; ++e) {
            if (t.sourceLength[at[e] - at[s]] == 0) continue;
            const std::size_t id = t.replacements.Find(target.substr(at[s], at[e] - at[s]));
            if (id == kNone) continue;
            for (const std::size_t i : t.sources[id]) {
                if (i >= j) break;
                note(i, j, InteractionKind::Creates, true);
            }
        }
}

void InteractionIndex::AddSource(std::size_t i) {
    Tables& t = *F;
    if (t.group[i] == kNone) return;
    std::vector<std::size_t>& rows = t.sources[t.group[i]];
    const auto at = std::lower_bound(rows.begin(), rows.end(), i);
    if (at != rows.end() && *at == i) return;
    rows.insert(at, i);
    const std::size_t length = t.replacement[i].size();
    if (length > t.longest) return;  // inside no target
    ++t.sourceLength[length];
    t.longestSource = std::max(t.longestSource, length);
}

void ForEachInteraction(const std::vector<ReplacePair>& pairs, const InteractionNote& note) {
    InteractionIndex index(pairs);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        index.AddSource(i);
        index.ForEachMeeting(i, note);
        index.ForEachMadeBy(i, note);
    }
    for (std::size_t j = 0; j < pairs.size(); ++j) index.ForEachInside(j, note);
}

namespace {

// Whether the text's last character is a lead byte standing alone.
bool EndsWithLoneLead(std::string_view s) {
    const std::vector<std::size_t> at = CharacterBoundaries(s);
    return at.size() >= 2 && at[at.size() - 1] - at[at.size() - 2] == 1 && IsDBCSLeadByte(s.back());
}

}  // namespace

std::vector<std::vector<std::size_t>> IndependentRuns(const std::vector<ReplacePair>& pairs) {
    const std::size_t rows = pairs.size();
    constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
    // The last earlier row each row interacts with.
    std::vector<std::size_t> lastBefore(rows, kNoRow);
    const auto later = [&](std::size_t first, std::size_t second) {
        if (lastBefore[second] == kNoRow || lastBefore[second] < first) lastBefore[second] = first;
    };
    ForEachInteraction(
        pairs, [&](std::size_t first, std::size_t second, InteractionKind, bool) { later(first, second); });
    std::vector<std::vector<std::size_t>> runs;
    std::size_t deletion = kNoRow;  // the last row so far that deletes its target
    bool alone = false;             // the last row must stay a run of its own
    for (std::size_t row = 0; row < rows; ++row) {
        const ReplacePair& pair = pairs[row];
        if (pair.target.empty()) continue;
        if (deletion != kNoRow && CharacterBoundaries(pair.target).size() > 2) later(deletion, row);
        const bool lone = EndsWithLoneLead(pair.target) || EndsWithLoneLead(pair.replacement);
        if (runs.empty() || alone || lone ||
            (lastBefore[row] != kNoRow && lastBefore[row] >= runs.back().front()))
            runs.emplace_back();
        runs.back().push_back(row);
        alone = lone;
        if (pair.replacement.empty()) deletion = row;
    }
    return runs;
}

}  // namespace kotobane
