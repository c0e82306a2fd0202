#include "rewrite/Rewrite.h"

#include <cstring>

#include "textutil/CodePage.h"
#include "textutil/MbString.h"

ReplacePair SplitPairLine(std::string_view line) {
    std::string rest(line);
    ReplacePair pair;
    pair.target = CutToken(rest, "=");
    pair.replacement = std::move(rest);
    return pair;
}

std::string ReplaceAllIgnoringCase(std::string_view text, std::string_view target, std::string_view replacement,
                                   std::size_t* count) {
    std::size_t made = 0;
    if (count) *count = 0;
    if (target.empty() || text.empty()) return std::string(text);

    const std::string upper = AnsiUpperCase(text);
    const std::string upperTarget = AnsiUpperCase(target);
    const auto* u = reinterpret_cast<const unsigned char*>(upper.data());
    const std::size_t n = upper.size();
    const std::size_t m = upperTarget.size();

    std::string out;
    out.reserve(n);
    std::size_t rest = 0;   // start of the part not yet copied; a character start of the rest
    std::size_t known = 0;  // latest offset known to start a character of the rest
    std::size_t scan = 0;
    while (scan + m <= n) {
        const void* hit = memmem(u + scan, n - scan, upperTarget.data(), m);
        if (hit == nullptr) break;
        const std::size_t at = static_cast<const unsigned char*>(hit) - u;
        if (!IsCharStart(u, known, at)) {
            known = scan = at + 1;  // `at` is a trail byte; the byte after it starts a character
            continue;
        }
        out.append(text.data() + rest, at - rest);
        out.append(replacement);
        ++made;
        // The rest starts right after the match: its first byte is a character start, even when the
        // target ended in a lone lead byte.
        rest = known = scan = at + m;
    }
    out.append(text.data() + rest, n - rest);
    if (count) *count = made;
    return out;
}

std::string RewriteText(std::string_view text, const std::vector<std::string>& pairLines,
                        std::vector<std::size_t>* counts) {
    std::string result(text);
    if (counts) counts->assign(pairLines.size(), 0);
    for (std::size_t i = 0; i < pairLines.size(); ++i) {
        const ReplacePair pair = SplitPairLine(pairLines[i]);
        std::size_t made = 0;
        result = ReplaceAllIgnoringCase(result, pair.target, pair.replacement, &made);
        if (counts) (*counts)[i] = made;
    }
    return result;
}
