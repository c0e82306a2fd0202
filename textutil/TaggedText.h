#pragma once

// Tagged blocks ("<!--" name "-->" value "<!--/" name "-->"), sections cut off at a divider, CR LF
// trimming and whole-file text. Every search works by characters, so a marker or a divider is never
// found beginning on the trail byte of a double-byte character. Nothing here raises for bad input.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kotobane {

// What LoadTextFile gives for a file that cannot be read.
inline constexpr char FileLoadErrorText[] = "#FileLoadError#";

// The block "<!--" name "-->" value "<!--/" name "-->"; nothing is escaped.
std::string MakeTaggedBlock(const std::string& name, const std::string& value);

// The value of the first block of that name, CR LF pairs trimmed from both ends; empty when there is
// none. With `remove` the block, both markers included, is taken out of the text and its neighbours
// are joined; otherwise the text is not touched.
std::string ReadTaggedBlock(std::string& text, const std::string& name, bool remove);

// The text between the first opening and the first closing marker, CR LF pairs trimmed from both
// ends; empty, with the text unchanged, when a marker is empty or missing or the closing marker comes
// first. The markers and what they enclose are taken out of the text; with `cutFromStart` everything
// from the start of the text through the closing marker is. A non-empty `insertion` then goes in
// where the opening marker began (appended when the text has become shorter than that).
std::string ExtractBetween(std::string& text, const std::string& opening, const std::string& closing,
                           const std::string& insertion, bool cutFromStart);

// The text without the CR LF pairs at its start.
std::string TrimLeadingCrLf(const std::string& text);
// The text without the CR LF pairs at its end.
std::string TrimTrailingCrLf(const std::string& text);
// The text without the CR LF pairs at both ends.
std::string TrimCrLf(const std::string& text);

// Cuts the section before the first divider off the front of the text, together with the divider, and
// gives it back (followed by the divider with `keepDivider`). No divider: empty, text unchanged. A text
// that begins with the divider gives an empty section; the divider is removed without `keepDivider`
// and kept with it.
std::string CutSection(std::string& text, const std::string& divider, bool keepDivider);

// The whole text of the file with every line break (CR LF, CR, LF) as CR LF and a CR LF after the last
// line; a NUL ends the text. FileLoadErrorText when the file cannot be read, is not a regular file (a
// named pipe, a device) or is larger than `maxBytes`.
std::string LoadTextFile(const std::string& fileName, std::size_t maxBytes = SIZE_MAX);

// Writes the lines of the text (split as LoadTextFile splits them), each followed by CR LF, as the
// file. An existing file is replaced whole or left as it was. False when the file cannot be written.
bool SaveTextFile(const std::string& fileName, const std::string& text);

}  // namespace kotobane
