#include "rewrite/PairInteractions.h"

#include <algorithm>
#include <set>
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

void ForEachInteraction(const std::vector<ReplacePair>& pairs, const InteractionNote& noted) {
    const std::size_t rows = pairs.size();
    std::vector<std::string> target(rows), replacement(rows);
    std::unordered_map<std::string, std::vector<std::size_t>> whole, prefix, suffix, replacements;
    std::set<std::size_t> lengths;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        if (pairs[i].target.empty()) continue;
        target[i] = AnsiCaseFold(pairs[i].target);
        replacement[i] = AnsiCaseFold(pairs[i].replacement);
        whole[target[i]].push_back(i);
        if (!replacement[i].empty()) replacements[replacement[i]].push_back(i);
        lengths.insert(target[i].size());
        longest = std::max(longest, target[i].size());
        const std::vector<std::size_t> at = CharacterBoundaries(target[i]);
        for (std::size_t k = 1; k + 1 < at.size(); ++k) {
            prefix[target[i].substr(0, at[k])].push_back(i);
            suffix[target[i].substr(at[k])].push_back(i);
        }
    }
    const auto note = [&](std::size_t a, std::size_t b, InteractionKind kind, bool joined) {
        noted(std::min(a, b), std::max(a, b), kind, joined);
    };
    std::string piece;
    for (std::size_t i = 0; i < rows; ++i) {
        if (target[i].empty()) continue;
        // Targets inside this one (and the same target).
        const std::vector<std::size_t> at = CharacterBoundaries(target[i]);
        for (std::size_t s = 0; s + 1 < at.size(); ++s)
            for (std::size_t e = s + 1; e < at.size(); ++e) {
                if (!lengths.count(at[e] - at[s])) continue;
                piece.assign(target[i], at[s], at[e] - at[s]);
                const auto hit = whole.find(piece);
                if (hit == whole.end()) continue;
                for (const std::size_t j : hit->second)
                    if (j != i) note(i, j, InteractionKind::Contains, false);
            }
        // Targets that begin with an end of this one.
        for (std::size_t s = 1; s + 1 < at.size(); ++s) {
            const auto hit = prefix.find(target[i].substr(at[s]));
            if (hit != prefix.end())
                for (const std::size_t j : hit->second)
                    if (j != i) note(i, j, InteractionKind::Overlaps, false);
        }
        // Later targets this replacement makes: alone, or joined with what stands before or after it.
        const std::string& r = replacement[i];
        if (r.empty()) continue;
        const std::vector<std::size_t> rt = CharacterBoundaries(r);
        for (std::size_t s = 0; s + 1 < rt.size(); ++s)
            for (std::size_t e = s + 1; e < rt.size() && rt[e] - rt[s] <= longest; ++e) {
                if (!lengths.count(rt[e] - rt[s])) continue;
                piece.assign(r, rt[s], rt[e] - rt[s]);
                const auto hit = whole.find(piece);
                if (hit == whole.end()) continue;
                for (const std::size_t j : hit->second) {
                    if (j <= i) continue;
                    const bool undo =
                        piece.size() == r.size() && AnsiSameText(pairs[j].replacement, pairs[i].target);
                    note(i, j, undo ? InteractionKind::Undoes : InteractionKind::Creates, false);
                }
            }
        for (std::size_t s = 0; s + 1 < rt.size(); ++s) {
            if (r.size() - rt[s] >= longest) continue;
            const auto hit = prefix.find(r.substr(rt[s]));  // the replacement's end begins a target
            if (hit != prefix.end())
                for (const std::size_t j : hit->second)
                    if (j > i) note(i, j, InteractionKind::Creates, true);
        }
        for (std::size_t e = 1; e < rt.size() && rt[e] < longest; ++e) {
            const auto hit = suffix.find(r.substr(0, rt[e]));  // the replacement's start ends a target
            if (hit != suffix.end())
                for (const std::size_t j : hit->second)
                    if (j > i) note(i, j, InteractionKind::Creates, true);
        }
    }
    // Replacements that stand inside a later target with text on both sides.
    for (std::size_t j = 0; j < rows; ++j) {
        if (target[j].empty()) continue;
        const std::vector<std::size_t> at = CharacterBoundaries(target[j]);
        for (std::size_t s = 1; s + 2 < at.size(); ++s)
            for (std::size_t e = s + 1; e + 1 < at.size(); ++e) {
                piece.assign(target[j], at[s], at[e] - at[s]);
                const auto hit = replacements.find(piece);
                if (hit == replacements.end()) continue;
                for (const std::size_t i : hit->second)
                    if (i < j) note(i, j, InteractionKind::Creates, true);
            }
    }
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
