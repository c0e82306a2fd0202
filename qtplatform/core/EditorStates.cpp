#include "qtplatform/core/EditorStates.h"

#include <algorithm>

#include "qtplatform/core/EditorBuffer.h"
#include "qtplatform/core/EditorLayout.h"

namespace kotobane {

void EditorStateCache::Reset(std::size_t lines) {
    std::vector<int>().swap(FStates);
    FStates.assign(lines, HtmlLexer::kInitialState);
    FValid = FResume = 0;
}

void EditorStateCache::Ensure(const EditorBuffer& buffer, const HtmlLexer& lexer, std::size_t lines) {
    lines = std::min(lines, buffer.LineCount());
    while (FValid < lines) {
        const std::size_t line = FValid;
        const int before = line == 0 ? HtmlLexer::kInitialState : FStates[line - 1];
        const int state = lexer.LexLine(DecodeLine(buffer.Line(line), buffer.Encoding()), before, nullptr);
        const bool same = FStates[line] == state;
        FStates[line] = state;
        ++FValid;
        // Past the edited lines, meeting the state the line had before the edit means every later
        // state is as it was.
        if (same && line >= FEditEnd && FResume > FValid) FValid = FResume;
    }
}

int EditorStateCache::Before(const EditorBuffer& buffer, const HtmlLexer& lexer, std::size_t line) {
    if (line == 0) return HtmlLexer::kInitialState;
    Ensure(buffer, lexer, line);
    return FStates[line - 1];
}

void EditorStateCache::LinesChanged(std::size_t line, std::size_t removedBreaks, std::size_t addedBreaks) {
    // Keep the later lines' states in step with their lines, for picking them up again.
    const auto at = FStates.begin() + static_cast<std::ptrdiff_t>(line) + 1;
    if (addedBreaks > removedBreaks) {
        FStates.insert(at, addedBreaks - removedBreaks, HtmlLexer::kInitialState);
    } else if (removedBreaks > addedBreaks) {
        FStates.erase(at, at + static_cast<std::ptrdiff_t>(removedBreaks - addedBreaks));
    }
    std::size_t resume = 0;
    if (FValid > line + removedBreaks + 1) resume = FValid + addedBreaks - removedBreaks;
    FResume = resume;
    FValid = std::min(FValid, line);
    FEditEnd = line + addedBreaks + 1;
}

}  // namespace kotobane
