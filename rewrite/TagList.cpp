#include "rewrite/TagList.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "rewrite/PairList.h"
#include "textutil/MbString.h"

namespace kotobane {

bool NextTag(std::string_view text, std::size_t& pos, std::string& name, TextEncoding encoding) {
    // ASCII bytes never occur inside a UTF-8 character: there every "{$", "}" and CR LF counts.
    const bool utf8 = encoding == TextEncoding::Utf8;
    const std::size_t open = utf8 ? text.find("{$", pos) : FindAtBoundary(text, pos, "{$");
    name.clear();
    if (open == std::string_view::npos) return false;
    const std::size_t start = open + 2;
    const std::size_t close = utf8 ? text.find('}', start) : FindDelimiter(text, start, "}");
    const std::size_t end = close == std::string_view::npos ? text.size() : close;
    pos = close == std::string_view::npos ? text.size() : close + 1;
    const std::string_view found = text.substr(start, end - start);
    if ((utf8 ? found.find("\r\n") : FindAtBoundary(found, 0, "\r\n")) == std::string_view::npos)
        name.assign(found);
    return true;
}

std::string CutNextTag(std::string& text) {
    std::size_t pos = 0;
    std::string name;
    if (NextTag(text, pos, name)) text.erase(0, pos);
    return name;
}

namespace {

// The first byte `b` at or after `from` (a character start) that is not a trail byte and, when
// `next` is given, is followed by it; npos when there is none. Jumps from candidate to candidate.
// In UTF-8 an ASCII byte is always a character of its own.
std::size_t FindByteAtBoundary(std::string_view text, std::size_t from, char b, int next,
                               TextEncoding encoding) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t known = from;  // a character start at or before the candidates
    while (from < text.size()) {
        const void* hit = std::memchr(p + from, b, text.size() - from);
        if (hit == nullptr) return std::string_view::npos;
        const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - p);
        const bool start = encoding == TextEncoding::Utf8 || IsCharStart(p, known, at);
        known = start ? at : at + 1;
        if (start && (next < 0 || (at + 1 < text.size() && p[at + 1] == static_cast<unsigned char>(next))))
            return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

}  // namespace

void ListTags(std::string_view text, PairList& pairs, TextEncoding encoding) {
    // A text holds the same few tags many times over. Rows are only ever added here (the value is
    // never empty), so a row found for a key as written stays that key's row: later sightings of the
    // same bytes go straight to it, and only a row whose line is not already "key= " is written.
    std::unordered_map<std::string_view, std::size_t> rowOfKey;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = FindByteAtBoundary(text, pos, '{', '$', encoding);
        if (open == std::string_view::npos) break;
        const std::size_t close = FindByteAtBoundary(text, open + 2, '}', -1, encoding);
        pos = close == std::string_view::npos ? text.size() : close + 1;
        const std::string_view name =
            text.substr(open + 2, (close == std::string_view::npos ? text.size() : close) - open - 2);
        if (name.empty() || FindByteAtBoundary(name, 0, '\r', '\n', encoding) != std::string_view::npos)
            continue;
        const std::string_view key = close == std::string_view::npos
                                         ? std::string_view()  // no "}" to make the key of: build it
                                         : text.substr(open, close + 1 - open);
        if (key.empty()) {
            line.assign("{$").append(name).append("}");
            pairs.WriteValue(line, " ");
            continue;
        }
        const auto known = rowOfKey.find(key);
        if (known != rowOfKey.end()) {
            const std::string& current = pairs.Lines()[known->second];
            if (current.size() == key.size() + 2 && current.compare(0, key.size(), key) == 0 &&
                current.compare(key.size(), 2, "= ") == 0)
                continue;  // the row already reads "key= "
        }
        pairs.WriteValue(key, " ");
        if (known == rowOfKey.end()) rowOfKey.emplace(key, static_cast<std::size_t>(pairs.IndexOfName(key)));
    }
}

std::string ClipboardText(const PairList& pairs) {
    std::string clip;
    for (const std::string& line : pairs.Lines()) clip.append(PairList::KeyOf(line)).append("\r\n");
    return clip;
}

std::string ColorCode(unsigned red, unsigned green, unsigned blue) {
    char code[8];
    std::snprintf(code, sizeof code, "#%.2X%.2X%.2X", red & 0xFF, green & 0xFF, blue & 0xFF);
    return code;
}

}  // namespace kotobane
