#include "qtplatform/core/EditorMarks.h"

#include <algorithm>

namespace kotobane {

std::vector<EditorMark> MarksAfterLineBreaks(std::string_view text, std::vector<EditorMark> marks) {
    // Every lone CR and lone LF before an offset adds one byte in front of it. The offsets are taken in
    // order: the starts are sorted, and each end comes before the next start.
    // The breaks are found with a byte search from one to the next; the bytes between are skipped.
    std::size_t cr = text.find('\r');  // the next CR and LF not yet counted
    std::size_t lf = text.find('\n');
    std::size_t added = 0;
    const auto moved = [&](std::size_t offset) {
        offset = std::min(offset, text.size());
        for (std::size_t at = std::min(cr, lf); at < offset; at = std::min(cr, lf)) {
            if (at == lf) {
                if (at == 0 || text[at - 1] != '\r') ++added;
                lf = text.find('\n', at + 1);
            } else {
                if (at + 1 >= text.size() || text[at + 1] != '\n') ++added;
                cr = text.find('\r', at + 1);
            }
        }
        return offset + added;
    };
    for (EditorMark& mark : marks) {
        // An end inside a CR LF made of a lone CR keeps to the CR's end, as the start does.
        mark.Start = moved(mark.Start);
        mark.End = std::max(mark.Start, moved(mark.End));
    }
    return marks;
}

std::size_t NextMark(const std::vector<EditorMark>& marks, std::size_t pos) {
    const auto it = std::upper_bound(marks.begin(), marks.end(), pos,
                                     [](std::size_t p, const EditorMark& m) { return p < m.Start; });
    return it == marks.end() ? kNoMark : static_cast<std::size_t>(it - marks.begin());
}

std::size_t PreviousMark(const std::vector<EditorMark>& marks, std::size_t pos) {
    const auto it = std::lower_bound(marks.begin(), marks.end(), pos,
                                     [](const EditorMark& m, std::size_t p) { return m.Start < p; });
    return it == marks.begin() ? kNoMark : static_cast<std::size_t>(it - marks.begin()) - 1;
}

}  // namespace kotobane
