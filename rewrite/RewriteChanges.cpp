#include "rewrite/RewriteChanges.h"

#include <utility>

#include "rewrite/EncodingSupport.h"
#include "rewrite/RewriteTrace.h"

namespace kotobane {

std::vector<ChangedRange> ChangedRanges(std::string_view text, const std::vector<std::string>& pairLines,
                                        std::string* result, TextEncoding encoding) {
    RequireCp932(encoding);
    RewriteTrace trace;
    TraceRewrite(text, pairLines, true, {}, trace);
    if (result) *result = std::move(trace.result);
    return std::move(trace.changes);
}

}  // namespace kotobane
