/*
 * Splits pair-list lines into target and replacement at the first "=" and passes the pairs to
 * RewriteStream::RewriteAll, which does the matching and counting; the overloads without an
 * encoding default to CP932.
 */
#include "rewrite/Rewrite.h"

#include "rewrite/StreamRewrite.h"
#include "textutil/MbString.h"

namespace kotobane {

ReplacePair SplitPairLine(std::string_view line) {
    return SplitPairLine(line, TextEncoding::Cp932);
}

ReplacePair SplitPairLine(std::string_view line, TextEncoding encoding) {
    // n is the target's length and, when a "=" was found, its index: for "abc=xyz" n is 3 and the
    // replacement starts at n + 1, while for "abc" n equals the size and the replacement stays
    // empty.
    const std::size_t n = PairTargetLength(line, encoding);
    ReplacePair pair;
    pair.target.assign(line.substr(0, n));
    if (n < line.size()) pair.replacement.assign(line.substr(n + 1));
    return pair;
}

std::size_t PairTargetLength(std::string_view line) noexcept {
    return PairTargetLength(line, TextEncoding::Cp932);
}

std::size_t PairTargetLength(std::string_view line, TextEncoding encoding) noexcept {
    // In UTF-8 a plain byte search is enough; CP932 goes through FindDelimiter.
    const std::size_t at = encoding == TextEncoding::Utf8 ? line.find('=') : FindDelimiter(line, 0, "=");
    return at == std::string_view::npos ? line.size() : at;
}

std::string ReplaceAllIgnoringCase(std::string_view text, std::string_view target,
                                   std::string_view replacement, std::size_t* count) {
    std::string out;
    std::vector<std::size_t> counts;
    RewriteStream::RewriteAll(text, {ReplacePair{std::string(target), std::string(replacement)}}, out,
                              &counts);
    if (count) *count = counts[0];
    return out;
}

std::string RewriteText(std::string_view text, const std::vector<std::string>& pairLines,
                        std::vector<std::size_t>* counts, TextEncoding encoding) {
    std::vector<ReplacePair> pairs;
    pairs.reserve(pairLines.size());
    for (const std::string& line : pairLines) pairs.push_back(SplitPairLine(line, encoding));
    std::string result;
    RewriteStream::RewriteAll(text, pairs, result, counts, RewriteStream::kDefaultChunk, encoding);
    return result;
}

}  // namespace kotobane
