#include "rewrite/FindText.h"

#include <string>

#include "rewrite/EncodingSupport.h"
#include "textutil/CodePage.h"
#include "textutil/MbString.h"

namespace kotobane {

std::size_t FindIgnoringCase(std::string_view text, std::string_view target, std::size_t from, bool* wrapped,
                             TextEncoding encoding) {
    RequireCp932(encoding);
    if (wrapped != nullptr) *wrapped = false;
    if (target.empty() || target.size() > text.size()) return std::string_view::npos;
    // Folding keeps the byte length, so offsets in the folded copy stand for the same bytes.
    const std::string folded = AnsiCaseFold(text);
    const std::string needle = AnsiCaseFold(target);
    if (from <= folded.size()) {
        const std::size_t at = FindAtBoundary(folded, from, needle);
        if (at != std::string_view::npos) return at;
    }
    const std::size_t at = FindAtBoundary(folded, 0, needle);
    if (at != std::string_view::npos && wrapped != nullptr) *wrapped = true;
    return at;
}

}  // namespace kotobane
