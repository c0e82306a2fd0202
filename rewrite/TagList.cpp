#include "rewrite/TagList.h"

#include <cstdio>

#include "rewrite/PairList.h"
#include "textutil/MbString.h"

bool NextTag(std::string_view text, std::size_t& pos, std::string& name) {
    const std::size_t open = FindAtBoundary(text, pos, "{$");
    name.clear();
    if (open == std::string_view::npos) return false;
    const std::size_t start = open + 2;
    const std::size_t close = FindDelimiter(text, start, "}");
    const std::size_t end = close == std::string_view::npos ? text.size() : close;
    pos = close == std::string_view::npos ? text.size() : close + 1;
    const std::string_view found = text.substr(start, end - start);
    if (FindAtBoundary(found, 0, "\r\n") == std::string_view::npos) name.assign(found);
    return true;
}

std::string CutNextTag(std::string& text) {
    std::size_t pos = 0;
    std::string name;
    if (NextTag(text, pos, name)) text.erase(0, pos);
    return name;
}

void ListTags(std::string_view text, PairList& pairs) {
    std::size_t pos = 0;
    std::string name;
    std::string key;
    while (pos < text.size() && NextTag(text, pos, name)) {
        if (name.empty()) continue;
        key.assign("{$").append(name).append("}");
        pairs.WriteValue(key, " ");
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
