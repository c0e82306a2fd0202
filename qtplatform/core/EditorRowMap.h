#pragma once

// The display rows of an editor's text with word wrap on: the first row of each line and the number of
// rows, kept in step with the edits. Plain C++.

#include <cstddef>
#include <vector>

namespace kotobane {

class EditorBuffer;

class EditorRowMap {
public:
    // Counts the rows of every line at a wrap column; 0 (no word wrap) keeps nothing.
    void Rebuild(const EditorBuffer& buffer, int wrap);
    // The text's last edit (EditorBuffer::LastEditLine and the line breaks it took out and put in)
    // changed the rows from its line on.
    void Edited(const EditorBuffer& buffer, int wrap);

    std::size_t RowCount() const { return FPrefix.back(); }
    std::size_t FirstRowOfLine(std::size_t line) const { return FPrefix[line]; }
    std::size_t LineOfRow(std::size_t row) const;

private:
    std::vector<std::size_t> FPrefix;  // the first display row of each line, and the total
};

}  // namespace kotobane
