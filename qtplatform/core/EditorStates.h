#pragma once

// The colouring's state cache: the lexer state at the end of each line of an editor's text, worked out
// from the first line on only as far as needed, and after an edit picked up again where a recomputed
// state meets its old value. Plain C++.

#include <cstddef>
#include <vector>

#include "qtplatform/core/HtmlLexer.h"

namespace kotobane {

class EditorBuffer;

class EditorStateCache {
public:
    EditorStateCache() : FStates(1, HtmlLexer::kInitialState) {}

    // A new text of `lines` lines: no state is known.
    void Reset(std::size_t lines);
    // The lexer changed (other reserved words): no state is known, none is picked up again.
    void Invalidate() { FValid = FResume = 0; }
    // The states of the first `lines` lines of the text (at most all of them), worked out as needed.
    void Ensure(const EditorBuffer& buffer, const HtmlLexer& lexer, std::size_t lines);
    // The state at the start of a line.
    int Before(const EditorBuffer& buffer, const HtmlLexer& lexer, std::size_t line);
    // An edit from `line` on took out `removedBreaks` line breaks and put in `addedBreaks`.
    void LinesChanged(std::size_t line, std::size_t removedBreaks, std::size_t addedBreaks);
    // The number of lines, from the first, whose states are known.
    std::size_t Known() const { return FValid; }

private:
    // The state at the end of each line, known for the first FValid lines; after an edit, the states
    // after it up to FResume are those from before it, good again once a recomputed state after the
    // edit meets its old value.
    std::vector<int> FStates;
    std::size_t FValid = 0;
    std::size_t FResume = 0;
    std::size_t FEditEnd = 0;
};

}  // namespace kotobane
