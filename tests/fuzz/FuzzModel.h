#pragma once

// Deliberately simple models of the character routines for the fuzz targets: every answer is worked
// out from a list of the text's characters, found by walking from the first byte. Slow and obvious
// on purpose; the fuzz targets check the real routines against them.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "textutil/CodePage.h"

using namespace kotobane;

namespace model {

// The characters of the text: a lead byte and the byte after it, or one byte; a lead byte that
// ends the text stands alone.
inline std::vector<std::string> Chars(std::string_view s) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = IsDBCSLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
        chars.emplace_back(s.substr(i, n));
        i += n;
    }
    return chars;
}

// Whether each 0-based offset begins a character.
inline std::vector<bool> Starts(std::string_view s) {
    std::vector<bool> start(s.size(), false);
    std::size_t i = 0;
    for (const std::string& c : Chars(s)) {
        start[i] = true;
        i += c.size();
    }
    return start;
}

// The characters numbered from..to-1 (1-based, any 64-bit numbers) that exist, joined.
inline std::string Join(const std::vector<std::string>& chars, std::int64_t from, std::int64_t to) {
    std::string out;
    for (std::int64_t n = 1; n <= static_cast<std::int64_t>(chars.size()); ++n)
        if (n >= from && n < to) out += chars[static_cast<std::size_t>(n - 1)];
    return out;
}

// 1-based character number at which `sub` first begins on a character start; 0 when nowhere.
inline std::int32_t Pos(std::string_view sub, std::string_view text) {
    const auto chars = Chars(text);
    std::size_t at = 0;
    for (std::size_t n = 0; n < chars.size(); ++n) {
        if (text.substr(at).starts_with(sub)) return static_cast<std::int32_t>(n + 1);
        at += chars[n].size();
    }
    return 0;
}

// Cuts the text before the first delimiter byte that begins a character, the delimiter too.
inline std::string CutToken(std::string& text, std::string_view delimiters) {
    std::size_t at = 0;
    for (const std::string& c : Chars(text)) {
        if (delimiters.find(c[0]) != std::string_view::npos) {
            std::string token = text.substr(0, at);
            text.erase(0, at + 1);
            return token;
        }
        at += c.size();
    }
    std::string token;
    token.swap(text);
    return token;
}

}  // namespace model
