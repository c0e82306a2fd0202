#pragma once

// The rewrite pass: every target of a pair list replaced, in any letter case, everywhere, pair after
// pair. Pure functions on CP932 bytes. rewrite/README.md maps the paths a call takes through
// StreamRewrite and FastReplace, and where the tests check each.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "textutil/TextEncoding.h"

namespace kotobane {

// One line of the pair list split at its first "=" (not a trail byte): target and replacement.
struct ReplacePair {
    std::string target;
    std::string replacement;
};

// The pair a pair-list line stands for; a line without "=" is a target with an empty replacement.
ReplacePair SplitPairLine(std::string_view line);
// The same for a line in the given encoding (in UTF-8 the first "=" is never inside a character).
ReplacePair SplitPairLine(std::string_view line, TextEncoding encoding);

// The length of a pair-list line's target: the bytes before its first "=" (not a trail byte), the
// whole line when it has none.
std::size_t PairTargetLength(std::string_view line) noexcept;
std::size_t PairTargetLength(std::string_view line, TextEncoding encoding) noexcept;

// The text with every occurrence of the target, compared on case-folded copies (AnsiCaseFold: the
// upper-casing, with the codes of one Roman numeral taken as one character) and beginning on a
// character boundary, replaced by the replacement; matches are taken from the left and never overlap.
// `count`, when given, receives the number of replacements made.
std::string ReplaceAllIgnoringCase(std::string_view text, std::string_view target,
                                   std::string_view replacement, std::size_t* count = nullptr);

// The text rewritten by every line of the pair list in order, each pair applied to the output of the
// one before. `counts`, when given, receives the number of replacements of each line.
std::string RewriteText(std::string_view text, const std::vector<std::string>& pairLines,
                        std::vector<std::size_t>* counts = nullptr,
                        TextEncoding encoding = TextEncoding::Cp932);

}  // namespace kotobane
