#pragma once

// A pair list run over a text line by line. No target of such a list holds a line feed, so a line
// feed is never part of a match, never replaced, and a character always begins after it: the lines
// of a text are rewritten each on its own and the result is that of the whole text. Every target is
// looked for in one scan of a line for all of them at once, and a pair costs only where its target
// occurs, which makes lists of thousands of pairs, most of them absent from a given text, cheap.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/RewriteChanges.h"
#include "rewrite/RewriteReport.h"
#include "textutil/TextEncoding.h"

namespace kotobane {

class LineCascade {
public:
    // The pair lines, cut at their first "=" as the rewrite cuts them, for texts in `encoding`.
    explicit LineCascade(const std::vector<std::string>& pairLines,
                         TextEncoding encoding = TextEncoding::Cp932);
    ~LineCascade();
    LineCascade(LineCascade&&) noexcept;
    LineCascade& operator=(LineCascade&&) noexcept;

    // Whether the list can be run line by line: no target holds a line feed byte and, in CP932, no
    // target or replacement ends in a lone lead byte. Rewrite may only be called when it can.
    bool Applies() const;
    // The same for the pair lines in `encoding`, without building a cascade.
    static bool AppliesTo(const std::vector<std::string>& pairLines, TextEncoding encoding);

    // The number of pair lines (the size `pairs` must have in Rewrite).
    std::size_t PairCount() const;

    // Rewrites `text`, a whole text or a piece of one cut right after a line feed, and appends the
    // result to `out`: byte for byte what RewriteText gives. When given, each pair's count and refused
    // matches are added to `pairs[i]`, and the changed places of the appended result, offset by the
    // size `out` had, are appended to `changes` (a place that touches the last one already there is
    // joined to it). Const: several threads may rewrite different pieces with one LineCascade.
    void Rewrite(std::string_view text, std::string& out, std::vector<PairOutcome>* pairs = nullptr,
                 std::vector<ChangedRange>* changes = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Where a piece of text[from, ...) for LineCascade should end: just after the last line feed in
// text[from, from + limit), or, when there is none there, just after the first line feed after it,
// or the end of the text.
std::size_t LinePieceEnd(std::string_view text, std::size_t from, std::size_t limit);

}  // namespace kotobane
