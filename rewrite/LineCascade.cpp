#include "rewrite/LineCascade.h"

#include <algorithm>
#include <optional>

#include "rewrite/Rewrite.h"
#include "rewrite/RewriteOutcome.h"
#include "textutil/CodePage.h"

namespace kotobane {

struct LineCascade::Impl {
    std::vector<std::string> lines;
    TextEncoding encoding = TextEncoding::Cp932;
    bool applies = true;
};

namespace {

bool EndsInLoneLead(std::string_view s) {
    if (s.empty()) return false;
    std::size_t i = 0;
    while (i < s.size()) {
        if (IsDBCSLeadByte(s[i])) {
            if (i + 1 == s.size()) return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

}  // namespace

LineCascade::LineCascade(const std::vector<std::string>& pairLines, TextEncoding encoding)
    : impl_(std::make_unique<Impl>()) {
    impl_->lines = pairLines;
    impl_->encoding = encoding;
    for (const std::string& line : pairLines) {
        ReplacePair pair = SplitPairLine(line, encoding);
        if (pair.target.find('\n') != std::string::npos) impl_->applies = false;
        if (encoding == TextEncoding::Cp932 &&
            (EndsInLoneLead(pair.target) || EndsInLoneLead(pair.replacement)))
            impl_->applies = false;
    }
}

LineCascade::~LineCascade() = default;
LineCascade::LineCascade(LineCascade&&) noexcept = default;
LineCascade& LineCascade::operator=(LineCascade&&) noexcept = default;

bool LineCascade::Applies() const {
    return impl_->applies;
}

std::size_t LineCascade::PairCount() const {
    return impl_->lines.size();
}

void LineCascade::Rewrite(std::string_view text, std::string& out, std::vector<PairOutcome>* pairs,
                          std::vector<ChangedRange>* changes) const {
    // The plain way for now: the whole report of the piece.
    std::optional<RewriteOutcome> outcome = RewriteWithReport(text, impl_->lines, impl_->encoding);
    const std::size_t base = out.size();
    out += outcome->result;
    if (pairs) {
        for (std::size_t i = 0; i < pairs->size() && i < outcome->pairs.size(); ++i) {
            (*pairs)[i].count += outcome->pairs[i].count;
            (*pairs)[i].refused += outcome->pairs[i].refused;
        }
    }
    if (changes) {
        for (const ChangedRange& r : outcome->changes) {
            ChangedRange moved{r.start + base, r.end + base};
            if (!changes->empty() && changes->back().end >= moved.start)
                changes->back().end = std::max(changes->back().end, moved.end);
            else
                changes->push_back(moved);
        }
    }
}

std::size_t LinePieceEnd(std::string_view text, std::size_t from, std::size_t limit) {
    if (from >= text.size()) return text.size();
    const std::size_t stop = std::min(text.size(), from + limit);
    if (stop == text.size()) return stop;
    for (std::size_t i = stop; i > from; --i)
        if (text[i - 1] == '\n') return i;
    const std::size_t next = text.find('\n', stop);
    return next == std::string_view::npos ? text.size() : next + 1;
}

}  // namespace kotobane
