#include "textutil/EditorText.h"

EditorLines ReadEditorLines(std::string_view text) {
    EditorLines result;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        result.Lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) {
        result.Lines.emplace_back(text.substr(start));
    } else {
        result.EndsWithLineBreak = !text.empty();
    }
    return result;
}

std::string JoinEditorLines(const EditorLines& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines.Lines) size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.Lines.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += lines.Lines[i];
    }
    if (lines.EndsWithLineBreak && !lines.Lines.empty()) out += "\r\n";
    return out;
}

std::string EditorTextFromFileBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}
