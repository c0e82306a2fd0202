#include "rewrite/RewriteChanges.h"

#include <algorithm>
#include <utility>

#include "rewrite/Rewrite.h"
#include "rewrite/RewriteTrace.h"
#include "rewrite/Utf8Report.h"
#include "textutil/Utf8Text.h"

namespace kotobane {

namespace {

// A range list with a new range added at its end: merged into the last when they overlap or touch.
void Append(std::vector<ChangedRange>& ranges, ChangedRange range) {
    if (!ranges.empty() && range.start <= ranges.back().end) {
        ranges.back().end = std::max(ranges.back().end, range.end);
        return;
    }
    ranges.push_back(range);
}

}  // namespace

std::vector<ChangedRange> ChangedRanges(std::string_view text, const std::vector<std::string>& pairLines,
                                        std::string* result, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932) {
        RewriteTrace trace;
        TraceRewrite(text, pairLines, true, {}, trace);
        if (result) *result = std::move(trace.result);
        return std::move(trace.changes);
    }
    // UTF-8: the rewrite pair by pair on whole copies, following the changed places through each.
    const auto fold = [](std::string& s) { Utf8CaseFoldBuff(s.data(), s.size()); };
    std::string current(text);
    std::string folded(text);
    fold(folded);
    std::vector<ChangedRange> ranges;
    std::string next;
    std::vector<ChangedRange> merged;
    std::vector<ChangedRange> mapped;
    for (const std::string& line : pairLines) {
        const ReplacePair pair = SplitPairLine(line, encoding);
        if (pair.target.empty()) continue;
        std::string target = pair.target;
        fold(target);
        const std::size_t len = target.size();
        const std::size_t rlen = pair.replacement.size();
        std::vector<std::size_t> matches = Utf8MatchesOf(folded, target);
        if (matches.empty()) continue;

        // The new text; the matches that change bytes, with where their replacements stand in it.
        next.clear();
        next.reserve(current.size() - matches.size() * len + matches.size() * rlen);
        std::vector<ChangedRange> written;  // the changing matches' replacements, in the new text
        std::vector<std::size_t> changing;  // their places in the old text
        std::size_t copied = 0;
        for (const std::size_t m : matches) {
            next.append(current, copied, m - copied);
            const bool same = rlen == len && current.compare(m, len, pair.replacement) == 0;
            if (!same) {
                changing.push_back(m);
                written.push_back({next.size(), next.size() + rlen});
            }
            next.append(pair.replacement);
            copied = m + len;
        }
        next.append(current, copied, std::string::npos);

        if (changing.empty()) continue;  // the text is as it was
        {
            // The places changed before, moved into the new text: an offset after a changing match
            // moves with its end, one inside it goes to its replacement's start (a start) or end (an
            // end), where the replacement's own range covers the rest.
            mapped.clear();
            std::size_t s = 0, e = 0;  // the changing matches wholly before a start, an end
            const auto move = [&](std::size_t offset, std::size_t& k, bool isEnd) {
                while (k < changing.size() && changing[k] + len <= offset) ++k;
                if (k < changing.size() && changing[k] < offset)
                    return isEnd ? written[k].end : written[k].start;
                if (k == 0) return offset;
                return offset - (changing[k - 1] + len) + written[k - 1].end;
            };
            for (const ChangedRange& r : ranges) {
                const std::size_t start = move(r.start, s, false);
                const std::size_t end = std::max(start, move(r.end, e, true));
                mapped.push_back({start, end});
            }
            merged.clear();
            std::size_t a = 0, b = 0;
            while (a < mapped.size() || b < written.size()) {
                const bool fromMapped =
                    b == written.size() || (a < mapped.size() && mapped[a].start <= written[b].start);
                Append(merged, fromMapped ? mapped[a++] : written[b++]);
            }
            ranges.swap(merged);
        }
        current.swap(next);
        folded.assign(current);
        fold(folded);
    }
    if (result) *result = std::move(current);
    return ranges;
}

}  // namespace kotobane
