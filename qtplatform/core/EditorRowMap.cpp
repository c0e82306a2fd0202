/*
 * Keeps the first display row of every line as a prefix sum, so finding a line's row takes an
 * index and finding a row's line takes a binary search. Rebuild counts every line, while Edited
 * recounts only the lines of the buffer's last edit and shifts the sums after them. Edited and the
 * queries read FPrefix directly, so they rely on a Rebuild with a positive wrap having come first.
 */
#include "qtplatform/core/EditorRowMap.h"

#include <algorithm>

#include "qtplatform/core/EditorBuffer.h"

namespace kotobane {

void EditorRowMap::Rebuild(const EditorBuffer& buffer, int wrap) {
    // Swapping with an empty vector frees the memory, so a wrap of 0 leaves nothing allocated.
    std::vector<std::size_t>().swap(FPrefix);
    if (wrap <= 0) return;
    const std::size_t lines = buffer.LineCount();
    FPrefix.reserve(lines + 1);
    std::size_t rows = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        FPrefix.push_back(rows);
        rows += RowCountOf(buffer.Line(line), wrap, buffer.Encoding());
    }
    FPrefix.push_back(rows);
}

void EditorRowMap::Edited(const EditorBuffer& buffer, int wrap) {
    const std::size_t line = buffer.LastEditLine();
    const std::size_t removed = buffer.LastEditRemovedBreaks();
    const std::size_t added = buffer.LastEditAddedBreaks();
    // `oldEnd` is the old first row of the line just after the edited range.
    const std::size_t oldEnd = FPrefix[line + removed + 1];
    std::vector<std::size_t> rows;
    std::size_t total = FPrefix[line];
    for (std::size_t j = 0; j <= added; ++j) {
        total += RowCountOf(buffer.Line(line + j), wrap, buffer.Encoding());
        rows.push_back(total);
    }
    const auto at = FPrefix.begin() + static_cast<std::ptrdiff_t>(line) + 1;
    FPrefix.erase(at, at + static_cast<std::ptrdiff_t>(removed) + 1);
    FPrefix.insert(FPrefix.begin() + static_cast<std::ptrdiff_t>(line) + 1, rows.begin(), rows.end());
    if (total != oldEnd) {
        const std::size_t delta = total - oldEnd;  // wraps round for a decrease, as intended
        // Entries from index line+added+2 on are the starts of the untouched lines. Unsigned
        // wraparound makes the `+=` subtract when the row count fell.
        for (std::size_t i = line + added + 2; i < FPrefix.size(); ++i) FPrefix[i] += delta;
    }
}

std::size_t EditorRowMap::LineOfRow(std::size_t row) const {
    const auto it = std::upper_bound(FPrefix.begin(), FPrefix.end() - 1, row);
    return static_cast<std::size_t>(it - FPrefix.begin()) - 1;
}

}  // namespace kotobane
