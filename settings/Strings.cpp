/*
 * Converts the line list to and from a single CR LF text.
 */
#include "settings/Strings.h"

#include "textutil/FileIo.h"

namespace kotobane {

std::string TStrings::Text() const {
    std::size_t size = 0;
    // Each line counts two extra bytes for its CR LF, so one reservation covers the whole text.
    for (const std::string& line : FLines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : FLines) text.append(line).append("\r\n");
    return text;
}

void TStrings::SetText(std::string_view text) {
    FLines = SplitLines(text);
}

}  // namespace kotobane
