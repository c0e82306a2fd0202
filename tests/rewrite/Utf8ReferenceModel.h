#pragma once

// A deliberately plain model of the rewrite of UTF-8 text: folded copies of the whole text and of the
// target, a rest that shrinks from the front, walked by characters from its first byte; a match is the
// folded target at a character start of the rest that ends on a character end of the rest.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "textutil/TextEncoding.h"
#include "textutil/Utf8Text.h"

namespace utf8reference {

using namespace kotobane;

inline std::string ReplaceAllIgnoringCase(std::string_view text, std::string_view target,
                                          std::string_view replacement, std::size_t* count = nullptr) {
    if (count) *count = 0;
    if (target.empty() || text.empty()) return std::string(text);
    const std::string foldedText = Utf8CaseFold(text);
    const std::string foldedTarget = Utf8CaseFold(target);
    std::string output;
    std::string_view rest = text;
    std::string_view foldedRest = foldedText;
    for (;;) {
        std::size_t found = std::string_view::npos;
        for (std::size_t i = 0; i < rest.size(); i += Utf8CharLengthAt(rest, i)) {
            if (foldedRest.substr(i, foldedTarget.size()) != foldedTarget) continue;
            std::size_t end = i;
            while (end < i + foldedTarget.size()) end += Utf8CharLengthAt(rest, end);
            if (end == i + foldedTarget.size()) {
                found = i;
                break;
            }
        }
        if (found == std::string_view::npos) {
            output.append(rest);
            return output;
        }
        output.append(rest.substr(0, found)).append(replacement);
        if (count) ++*count;
        rest.remove_prefix(found + foldedTarget.size());
        foldedRest.remove_prefix(found + foldedTarget.size());
    }
}

// The pair line cut at its first "=": target and replacement.
inline std::pair<std::string, std::string> SplitPair(std::string_view line) {
    const std::size_t at = line.find('=');
    if (at == std::string_view::npos) return {std::string(line), std::string()};
    return {std::string(line.substr(0, at)), std::string(line.substr(at + 1))};
}

inline std::string RewriteText(std::string_view text, const std::vector<std::string>& pairLines,
                               std::vector<std::size_t>* counts = nullptr) {
    std::string result(text);
    if (counts) counts->assign(pairLines.size(), 0);
    for (std::size_t i = 0; i < pairLines.size(); ++i) {
        const auto [target, replacement] = SplitPair(pairLines[i]);
        std::size_t made = 0;
        result = ReplaceAllIgnoringCase(result, target, replacement, &made);
        if (counts) (*counts)[i] = made;
    }
    return result;
}

}  // namespace utf8reference
