#include "textutil/TaggedText.h"

#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "textutil/FileIo.h"
#include "textutil/MbString.h"
#include "textutil/TextLines.h"

namespace kotobane {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// The lines of the text, each followed by CR LF: CR LF, a lone CR and a lone LF each end a line (so LF
// CR ends two), a final break adds no empty line, and a NUL ends the text. One pass over the bytes.
std::string NormaliseLines(std::string_view text) {
    const TextLines lines(text, kAnyBreakUpToNul);
    std::string out;
    out.reserve(lines.Text().size() + 2);
    for (const TextLine& line : lines) {
        out += line.Text;
        out += "\r\n";
    }
    return out;
}

}  // namespace

std::string MakeTaggedBlock(const std::string& name, const std::string& value) {
    std::string block;
    block.reserve(2 * name.size() + value.size() + 15);
    block.append("<!--").append(name).append("-->").append(value).append("<!--/").append(name).append("-->");
    return block;
}

std::string ExtractBetween(std::string& text, const std::string& opening, const std::string& closing,
                           const std::string& insertion, bool cutFromStart) {
    if (opening.empty() || closing.empty()) return {};
    // Both markers are looked for from the start of the text, each by itself.
    const std::int32_t p = MbPos(opening, text);
    const std::int32_t q = MbPos(closing, text);
    if (p == 0 || q == 0 || q < p) return {};
    const std::int32_t n = MbLength(opening);
    std::string result = TrimCrLf(MbCopy(text, p + n, q - p - n));
    if (cutFromStart)
        MbDelete(text, 1, q + MbLength(closing) - 1);
    else
        MbDelete(text, p, q - p + MbLength(closing));
    if (!insertion.empty()) MbInsert(insertion, text, p);
    return result;
}

std::string ReadTaggedBlock(std::string& text, const std::string& name, bool remove) {
    std::string copy = text;
    std::string value = ExtractBetween(copy, "<!--" + name + "-->", "<!--/" + name + "-->", "", false);
    if (remove) text.swap(copy);
    return value;
}

std::string TrimLeadingCrLf(const std::string& text) {
    std::size_t from = 0;
    while (from + 1 < text.size() && text[from] == CR && text[from + 1] == LF) from += 2;
    return text.substr(from);
}

std::string TrimTrailingCrLf(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    // The last two characters must be CR and LF: a CR that is the trail byte of a double-byte
    // character does not begin a pair.
    while (size >= 2 && text[size - 2] == CR && text[size - 1] == LF && IsCharStart(bytes, 0, size - 2))
        size -= 2;
    return text.substr(0, size);
}

std::string TrimCrLf(const std::string& text) {
    return TrimTrailingCrLf(TrimLeadingCrLf(text));
}

std::string CutSection(std::string& text, const std::string& divider, bool keepDivider) {
    std::string section;
    try {
        const std::int32_t p = MbPos(divider, text);
        if (p == 0) return section;
        const std::int32_t d = MbLength(divider);
        if (p == 1) {
            // The text begins with the divider: an empty section; the divider stays with keepDivider.
            if (!keepDivider) MbDelete(text, 1, d);
            return section;
        }
        section = MbCopy(text, 1, keepDivider ? p - 1 + d : p - 1);
        MbDelete(text, 1, p - 1 + d);
    } catch (const std::bad_alloc&) {
        // The character routines raise nothing else: the caller gets the section and the text as far
        // as they had been changed.
    }
    return section;
}

std::string LoadTextFile(const std::string& fileName, std::size_t maxBytes) {
    const std::optional<std::string> data = ReadRegularFile(fileName, maxBytes);
    if (!data) return FileLoadErrorText;
    return NormaliseLines(*data);
}

bool SaveTextFile(const std::string& fileName, const std::string& text) {
    return WriteFileAtomically(fileName, NormaliseLines(text));
}

}  // namespace kotobane
