// Fuzz target: the editor's text store under a sequence of edits, undos and redos taken from the
// input, checked against a simple model: the text as a list of characters (a CR LF, a lead byte with
// the byte after it on its line, or one byte) rebuilt from scratch after every step, and the texts
// the edits went through, which undo must walk back in order and redo forward again.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "qtplatform/core/EditorBuffer.h"

using namespace kotobane;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "model mismatch: %s\n", what);
        std::abort();
    }
}

bool IsLead(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Every line break made CR LF.
std::string ModelNormalised(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            out += "\r\n";
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

// Byte offsets at which the characters of a CR LF text begin, and its size at the end.
std::vector<std::size_t> ModelStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        if (text[i] == '\r')
            i += 2;
        else if (IsLead(text[i]) && i + 1 < text.size() && text[i + 1] != '\r')
            i += 2;
        else
            i += 1;
    }
    starts.push_back(text.size());
    return starts;
}

// The character start at or before a position (the text's size counts as one).
std::size_t ModelStartAtOrBefore(const std::vector<std::size_t>& starts, std::size_t pos) {
    return *(std::upper_bound(starts.begin(), starts.end(), pos) - 1);
}

// The edit: from the character start at or before `pos` through the character that holds
// `pos + length` (all of it), replaced by the bytes with their line breaks made CR LF. `changes` tells
// whether it is an edit at all (something to remove or to insert).
std::string ModelReplace(const std::string& text, std::size_t pos, std::size_t length, std::string_view bytes,
                         bool* changes) {
    const std::vector<std::size_t> starts = ModelStarts(text);
    const std::size_t from = ModelStartAtOrBefore(starts, std::min(pos, text.size()));
    const std::size_t reach = std::min(text.size(), from + length);
    std::size_t to = ModelStartAtOrBefore(starts, reach);
    if (to < reach) to = *std::upper_bound(starts.begin(), starts.end(), to);
    const std::string inserted = ModelNormalised(bytes);
    *changes = to > from || !inserted.empty();
    return text.substr(0, from) + inserted + text.substr(to);
}

void CheckIndex(const EditorBuffer& buffer, const std::string& text, FuzzedDataProvider& input) {
    Check(buffer.Text() == text, "text");
    std::vector<std::size_t> lineStarts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') lineStarts.push_back(i + 1);
    Check(buffer.LineCount() == lineStarts.size(), "line count");
    Check(buffer.Breaks().size() == buffer.LineCount() && buffer.Breaks().back() == LineBreak::None,
          "one break a line, none after the last");
    std::size_t widest = 0;
    for (std::size_t line = 0; line < lineStarts.size(); ++line) {
        Check(buffer.LineStart(line) == lineStarts[line], "line start");
        const std::size_t end = line + 1 < lineStarts.size() ? lineStarts[line + 1] - 2 : text.size();
        Check(buffer.LineEnd(line) == end, "line end");
        const std::string_view body = std::string_view(text).substr(lineStarts[line], end - lineStarts[line]);
        widest = std::max(
            widest, body.size() + std::count(body.begin(), body.end(), '\t') * (EditorBuffer::kTabWidth - 1));
    }
    Check(buffer.WidestLineColumns() >= widest, "widest line below a line's columns");
    // A few positions: the line that holds them and the character steps from them.
    const std::vector<std::size_t> starts = ModelStarts(text);
    for (int i = 0; i < 4; ++i) {
        const std::size_t pos = input.ConsumeIntegralInRange<std::size_t>(0, text.size());
        const std::size_t line =
            std::upper_bound(lineStarts.begin(), lineStarts.end(), pos) - lineStarts.begin() - 1;
        Check(buffer.LineOf(pos) == line, "LineOf");
        const std::size_t at = ModelStartAtOrBefore(starts, pos);
        Check(buffer.CharStartAtOrBefore(pos) == at, "CharStartAtOrBefore");
        const auto next = std::upper_bound(starts.begin(), starts.end(), at);
        Check(buffer.NextCharStart(pos) == (next == starts.end() ? text.size() : *next), "NextCharStart");
        Check(buffer.PreviousCharStart(pos) ==
                  (at == 0 ? 0 : *(std::lower_bound(starts.begin(), starts.end(), at) - 1)),
              "PreviousCharStart");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    EditorBuffer buffer;
    buffer.SetUndoLimit(1 << 20);  // every step stays undoable
    std::string raw = input.ConsumeRandomLengthString(2048);
    std::string text = ModelNormalised(raw);
    const std::string file = raw;
    if (input.ConsumeBool())
        buffer.Assign(std::string_view(raw));
    else
        buffer.Assign(std::move(raw));
    CheckIndex(buffer, text, input);

    // The texts after each edit; undo walks them back, redo forward again. Typing that continues the
    // step before becomes part of it, so undo and redo may pass over texts, but never go elsewhere.
    std::vector<std::string> history{text};
    std::size_t depth = 0;  // where in the history the text stands
    for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step) {
        std::size_t caret = 0, anchor = 0;
        switch (input.ConsumeIntegralInRange(0, 5)) {
            case 0:
            case 1: {
                const std::size_t pos = input.ConsumeIntegralInRange<std::size_t>(0, text.size() + 2);
                const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 12);
                const std::string bytes = input.ConsumeRandomLengthString(16);
                const bool typing = input.ConsumeBool();
                bool changes = false;
                const std::string expected = ModelReplace(text, pos, length, bytes, &changes);
                const std::size_t end = buffer.Replace(pos, length, bytes, pos, pos, typing);
                Check(end <= expected.size(), "end of the inserted text");
                if (changes) {
                    history.resize(depth + 1);
                    history.push_back(expected);
                    depth = history.size() - 1;
                }
                text = expected;
                break;
            }
            case 2:
                buffer.BreakTyping();
                break;
            case 3:
            case 4: {
                const bool undone = buffer.Undo(&caret, &anchor);
                Check(undone == (depth > 0), "Undo with nothing to undo, or nothing undone");
                if (undone) {
                    std::size_t back = depth - 1;
                    while (back > 0 && history[back] != buffer.Text()) --back;
                    Check(history[back] == buffer.Text(), "Undo to a text that was not");
                    depth = back;
                    text = buffer.Text();
                }
                break;
            }
            case 5: {
                const bool redone = buffer.Redo(&caret, &anchor);
                Check(redone == (depth + 1 < history.size()), "Redo with nothing to redo, or nothing redone");
                if (redone) {
                    std::size_t forward = depth + 1;
                    while (forward < history.size() && history[forward] != buffer.Text()) ++forward;
                    Check(forward < history.size(), "Redo to a text that was not");
                    depth = forward;
                    text = buffer.Text();
                }
                break;
            }
        }
        CheckIndex(buffer, text, input);
    }
    // Undoing everything gives the first text back, unmodified; redoing everything the last one.
    std::size_t caret = 0, anchor = 0;
    while (buffer.Undo(&caret, &anchor)) {
    }
    Check(buffer.Text() == history.front(), "undo of every step");
    Check(buffer.TextWithOwnBreaks() == file, "each line's own break after undoing every step");
    Check(!buffer.Modified(), "modified after undoing every step");
    while (buffer.Redo(&caret, &anchor)) {
    }
    Check(buffer.Text() == history.back(), "redo of every step");
    return 0;
}
