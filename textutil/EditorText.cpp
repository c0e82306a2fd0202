/*
 * Turns file bytes into the editor's lines and back, splitting with TextLines at any break and
 * writing every break as CR LF.
 */
#include "textutil/EditorText.h"

#include "textutil/TextLines.h"

namespace kotobane {

EditorLines ReadEditorLines(std::string_view text) {
    EditorLines result;
    for (const TextLine& line : TextLines(text, kAnyBreak)) {
        result.Lines.emplace_back(line.Text);
        // Overwritten for each line, so only the last line's break counts; an empty text leaves it
        // false.
        result.EndsWithLineBreak = line.Break != LineBreak::None;
    }
    return result;
}

std::string JoinEditorLines(const EditorLines& lines) {
    std::size_t size = 0;
    // The two extra bytes per line make room for each CR LF, the final one included.
    for (const std::string& line : lines.Lines) size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.Lines.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += lines.Lines[i];
    }
    // An empty list writes nothing, even when the flag is set.
    if (lines.EndsWithLineBreak && !lines.Lines.empty()) out += "\r\n";
    return out;
}

std::string EditorTextFromFileBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const TextLine& line : TextLines(text, kAnyBreak)) {
        out += line.Text;
        // Every break becomes CR LF.
        if (line.Break != LineBreak::None) out += "\r\n";
    }
    return out;
}

}  // namespace kotobane
