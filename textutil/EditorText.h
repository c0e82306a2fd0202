#pragma once

// The editor's file text: how a file's bytes become the editor's lines and how the lines are written
// back. CR LF, a lone CR and a lone LF each end a line; every other byte is kept, zero bytes and
// Ctrl-Z (0x1A) included, so that a file read and written back loses nothing. Writing joins the lines with CR
// LF and ends with CR LF only when the text that was read ended with a line break.

#include <string>
#include <string_view>
#include <vector>

namespace kotobane {

// The lines of a text and whether its last line ended with a line break.
struct EditorLines {
    std::vector<std::string> Lines;
    bool EndsWithLineBreak = false;

    friend bool operator==(const EditorLines&, const EditorLines&) = default;
};

// The lines of a file's bytes.
EditorLines ReadEditorLines(std::string_view fileBytes);

// The bytes that write the lines back: joined by CR LF, with a final CR LF when the text ended with a
// line break.
std::string JoinEditorLines(const EditorLines& lines);

// JoinEditorLines(ReadEditorLines(fileBytes)) in one pass, without building the list of lines: the
// editor's whole text for a file's bytes.
std::string EditorTextFromFileBytes(std::string_view fileBytes);

}  // namespace kotobane
