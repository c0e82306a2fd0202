/*
 * Finds a target in a text regardless of letter case by searching case-folded copies of both, only
 * at character starts, from a given offset onward and then from the text's start.
 */
#include "rewrite/FindText.h"

#include <string>

#include "textutil/CodePage.h"
#include "textutil/MbString.h"
#include "textutil/Utf8Text.h"

namespace kotobane {

std::size_t FindIgnoringCase(std::string_view text, std::string_view target, std::size_t from, bool* wrapped,
                             TextEncoding encoding) {
    if (wrapped != nullptr) *wrapped = false;
    if (target.empty() || target.size() > text.size()) return std::string_view::npos;
    // Folding keeps the byte length, so offsets in the folded copy stand for the same bytes.
    const bool utf8 = encoding == TextEncoding::Utf8;
    const std::string folded = utf8 ? Utf8CaseFold(text) : AnsiCaseFold(text);
    const std::string needle = utf8 ? Utf8CaseFold(target) : AnsiCaseFold(target);
    const auto find = [&](std::size_t start) {
        return utf8 ? Utf8FindAtBoundary(folded, start, needle) : FindAtBoundary(folded, start, needle);
    };
    // A `from` past the text's end skips the first search, so the call goes straight to the
    // wrapped search from offset 0.
    if (from <= folded.size()) {
        const std::size_t at = find(from);
        if (at != std::string_view::npos) return at;
    }
    const std::size_t at = find(0);
    // `wrapped` is set only when the wrapped search finds a match, so it stays false when npos is
    // returned.
    if (at != std::string_view::npos && wrapped != nullptr) *wrapped = true;
    return at;
}

}  // namespace kotobane
