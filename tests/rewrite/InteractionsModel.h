/*
 * Builds, by brute force over case-folded copies of the pairs, the interactions between rows of a
 * replace list, for tests to compare with PairInteractions. Interactions first files the row
 * numbers of non-empty targets under the whole folded target, under each of its proper prefixes
 * and suffixes cut at character boundaries, and under each non-empty replacement. It then matches
 * every character-aligned piece of each row against those maps. The list it returns is neither
 * sorted nor stripped of repeats.
 */
#pragma once

// A plain model of the interactions of a pair list, kept apart from the index so that the index can
// be checked against it: every piece of every folded target and replacement copied out and looked up
// in maps of whole targets, of their beginnings and ends and of the replacements, noting each
// interaction in the order ForEachInteraction notes it. Fast enough for lists of a few hundred rows.

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "rewrite/PairInteractions.h"
#include "rewrite/Rewrite.h"
#include "textutil/CodePage.h"

namespace reference {

using kotobane::InteractionKind;

// One interaction, with the lower row in first. joined is set only for Creates found where the
// replacement and the bytes beside it together make the later target. The ordering compares the
// members in turn, so both lists can be sorted before they are compared.
struct Noted {
    std::size_t first, second;
    InteractionKind kind;
    bool joined;
    bool operator==(const Noted&) const = default;
    auto operator<=>(const Noted& o) const {
        return std::tie(first, second, kind, joined) <=> std::tie(o.first, o.second, o.kind, o.joined);
    }
};

inline std::vector<Noted> Interactions(const std::vector<kotobane::ReplacePair>& pairs) {
    using kotobane::CharacterBoundaries;
    const std::size_t rows = pairs.size();
    std::vector<std::string> target(rows), replacement(rows);
    std::map<std::string, std::vector<std::size_t>> whole, prefix, suffix, replacements;
    for (std::size_t i = 0; i < rows; ++i) {
        // A row with an empty target keeps empty strings here and is skipped by every later loop,
        // so it takes part in nothing.
        if (pairs[i].target.empty()) continue;
        target[i] = kotobane::AnsiCaseFold(pairs[i].target);
        replacement[i] = kotobane::AnsiCaseFold(pairs[i].replacement);
        whole[target[i]].push_back(i);
        if (!replacement[i].empty()) replacements[replacement[i]].push_back(i);
        // The loops treat at as the character starts followed by the length. For boundaries
        // 0,1,2,3, k of 1 and 2 files the first one and two characters as prefixes and the last
        // two and one as suffixes.
        const std::vector<std::size_t> at = CharacterBoundaries(target[i]);
        for (std::size_t k = 1; k + 1 < at.size(); ++k) {
            prefix[target[i].substr(0, at[k])].push_back(i);
            suffix[target[i].substr(at[k])].push_back(i);
        }
    }
    // Returns a copy of the rows under key, or none when the key is absent.
    const auto rowsOf = [](const auto& map, const std::string& key) {
        const auto hit = map.find(key);
        return hit == map.end() ? std::vector<std::size_t>{} : hit->second;
    };
    std::vector<Noted> noted;
    // Puts the lower row first, so a link found from either side is noted the same way.
    const auto note = [&](std::size_t a, std::size_t b, InteractionKind kind, bool joined) {
        noted.push_back({std::min(a, b), std::max(a, b), kind, joined});
    };
    for (std::size_t i = 0; i < rows; ++i) {
        if (target[i].empty()) continue;
        const std::string& t = target[i];
        const std::vector<std::size_t> at = CharacterBoundaries(t);
        // Any character-aligned piece of target i, all of it included, that is another row's
        // target means that i contains j. Two equal targets note each other.
        for (std::size_t s = 0; s + 1 < at.size(); ++s)
            for (std::size_t e = s + 1; e < at.size(); ++e)
                for (const std::size_t j : rowsOf(whole, t.substr(at[s], at[e] - at[s])))
                    if (j != i) note(i, j, InteractionKind::Contains, false);
        // A proper suffix of target i that is a proper prefix of target j means the two can
        // overlap in the text.
        for (std::size_t s = 1; s + 1 < at.size(); ++s)
            for (const std::size_t j : rowsOf(prefix, t.substr(at[s])))
                if (j != i) note(i, j, InteractionKind::Overlaps, false);
        const std::string& r = replacement[i];
        if (r.empty()) continue;
        const std::vector<std::size_t> rt = CharacterBoundaries(r);
        // Only later rows count. For "a=b" followed by "b=a", the whole replacement "b" is row 1's
        // target and row 1 writes back "a", so it is Undoes rather than Creates.
        for (std::size_t s = 0; s + 1 < rt.size(); ++s)
            for (std::size_t e = s + 1; e < rt.size(); ++e) {
                const std::string piece = r.substr(rt[s], rt[e] - rt[s]);
                for (const std::size_t j : rowsOf(whole, piece))
                    if (j > i)
                        note(i, j,
                             piece == r && kotobane::AnsiSameText(pairs[j].replacement, pairs[i].target)
                                 ? InteractionKind::Undoes
                                 : InteractionKind::Creates,
                             false);
            }
        // A tail of the replacement, all of it included, that begins a later target can be
        // finished by the text after it.
        for (std::size_t s = 0; s + 1 < rt.size(); ++s)
            for (const std::size_t j : rowsOf(prefix, r.substr(rt[s])))
                if (j > i) note(i, j, InteractionKind::Creates, true);
        // A head of the replacement, all of it included, that ends a later target can be begun by
        // the text before it.
        for (std::size_t e = 1; e + 1 <= rt.size(); ++e)
            for (const std::size_t j : rowsOf(suffix, r.substr(0, rt[e])))
                if (j > i) note(i, j, InteractionKind::Creates, true);
    }
    // A whole earlier replacement equal to an inner piece of target j, with at least one character
    // on each side, makes j together with the text around it.
    for (std::size_t j = 0; j < rows; ++j) {
        if (target[j].empty()) continue;
        const std::vector<std::size_t> at = CharacterBoundaries(target[j]);
        for (std::size_t s = 1; s + 2 < at.size(); ++s)
            for (std::size_t e = s + 1; e + 1 < at.size(); ++e)
                for (const std::size_t i : rowsOf(replacements, target[j].substr(at[s], at[e] - at[s])))
                    if (i < j) note(i, j, InteractionKind::Creates, true);
    }
    return noted;
}

}  // namespace reference
