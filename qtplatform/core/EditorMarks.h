#pragma once

// Marked places of an editor's text, as byte ranges: where they lie once the text's line breaks are
// made CR LF, and which comes after or before a position. Plain C++; the editor control draws them and
// moves between them.

#include <cstddef>
#include <string_view>
#include <vector>

namespace kotobane {

// The bytes [Start, End) of a text; an empty one marks a place between two bytes.
struct EditorMark {
    std::size_t Start = 0;
    std::size_t End = 0;
    friend bool operator==(const EditorMark&, const EditorMark&) = default;
};

inline constexpr std::size_t kNoMark = static_cast<std::size_t>(-1);

// Marks on a text (sorted by start) moved to where their bytes lie once every lone CR and lone LF of
// the text is made CR LF, as the editor keeps its text. Linear in the text and the marks.
std::vector<EditorMark> MarksAfterLineBreaks(std::string_view text, std::vector<EditorMark> marks);

// The index of the first mark (sorted by start) that starts after the position, kNoMark when none.
std::size_t NextMark(const std::vector<EditorMark>& marks, std::size_t pos);
// The index of the last mark that starts before the position, kNoMark when none.
std::size_t PreviousMark(const std::vector<EditorMark>& marks, std::size_t pos);

}  // namespace kotobane
