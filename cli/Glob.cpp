#include "cli/Glob.h"

namespace kotobane {

namespace {

// A backslash takes the next character as it is, except on Windows, where it parts folders (and is
// the trail byte of some double-byte characters of the names).
#ifdef _WIN32
constexpr bool kBackslashEscapes = false;
#else
constexpr bool kBackslashEscapes = true;
#endif

// One character of a set "[...]" starting at pattern[p] (just after "["); `next` receives the
// position after the closing "]". False with `next` at npos when the set is not closed: the "[" is
// then an ordinary character.
bool InSet(std::string_view pattern, std::size_t p, char c, std::size_t& next) {
    bool negate = false;
    if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
        negate = true;
        ++p;
    }
    bool found = false;
    bool first = true;
    while (p < pattern.size() && (pattern[p] != ']' || first)) {
        first = false;
        char low = pattern[p];
        if (low == '\\' && p + 1 < pattern.size()) low = pattern[++p];
        char high = low;
        if (p + 2 < pattern.size() && pattern[p + 1] == '-' && pattern[p + 2] != ']') {
            high = pattern[p + 2];
            if (high == '\\' && p + 3 < pattern.size()) high = pattern[++p + 2];
            p += 2;
        }
        const auto u = static_cast<unsigned char>(c);
        if (u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high)) found = true;
        ++p;
    }
    if (p >= pattern.size()) {
        next = std::string_view::npos;
        return false;
    }
    next = p + 1;
    return found != negate && c != '/';
}

bool Match(std::string_view pattern, std::string_view path) {
    std::size_t p = 0, s = 0;
    // Where to go back to when the last "*" must take one more character.
    std::size_t starP = std::string_view::npos, starS = 0;
    while (s < path.size() || p < pattern.size()) {
        if (p < pattern.size()) {
            const char c = pattern[p];
            // "**" as a whole part: any number of parts.
            if (c == '*' && p + 1 < pattern.size() && pattern[p + 1] == '*' &&
                (p == 0 || pattern[p - 1] == '/') && (p + 2 == pattern.size() || pattern[p + 2] == '/')) {
                const std::string_view rest = pattern.substr(p + 2 == pattern.size() ? p + 2 : p + 3);
                if (p + 2 == pattern.size()) return true;  // "**" at the end takes everything left
                // The rest matches here, or after any "/" further on.
                for (std::size_t at = s;; ++at) {
                    if ((at == s || path[at - 1] == '/') && Match(rest, path.substr(at))) return true;
                    if (at >= path.size()) return false;
                }
            }
            if (c == '*') {
                starP = p++;
                starS = s;
                continue;
            }
            if (s < path.size()) {
                if (c == '?' && path[s] != '/') {
                    ++p;
                    ++s;
                    continue;
                }
                if (c == '[') {
                    std::size_t next = 0;
                    if (InSet(pattern, p + 1, path[s], next)) {
                        p = next;
                        ++s;
                        continue;
                    }
                    if (next != std::string_view::npos) goto mismatch;
                }
                char literal = c;
                std::size_t step = 1;
                if (c == '\\' && kBackslashEscapes && p + 1 < pattern.size()) {
                    literal = pattern[p + 1];
                    step = 2;
                }
                if (c != '?' && literal == path[s]) {
                    p += step;
                    ++s;
                    continue;
                }
            }
        }
    mismatch:
        // A "*" takes one more character, never a "/".
        if (starP != std::string_view::npos && starS < path.size() && path[starS] != '/') {
            p = starP + 1;
            s = ++starS;
            continue;
        }
        return false;
    }
    return true;
}

std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool GlobMatch(std::string_view pattern, std::string_view path) {
    return Match(pattern, path);
}

bool PathFilter::Matches(const std::string& pattern, std::string_view relative) {
    if (pattern.find('/') == std::string::npos) return GlobMatch(pattern, BaseName(relative));
    // A leading "/" or "./" anchors at the folder, as the relative path already is.
    std::string_view p = pattern;
    if (p.substr(0, 2) == "./")
        p.remove_prefix(2);
    else if (!p.empty() && p[0] == '/')
        p.remove_prefix(1);
    return GlobMatch(p, relative);
}

bool PathFilter::TakesFile(std::string_view relative) const {
    for (const std::string& pattern : FExcludes)
        if (Matches(pattern, relative)) return false;
    if (FIncludes.empty()) return true;
    for (const std::string& pattern : FIncludes)
        if (Matches(pattern, relative)) return true;
    return false;
}

bool PathFilter::EntersFolder(std::string_view relative) const {
    for (const std::string& pattern : FExcludes)
        if (Matches(pattern, relative)) return false;
    return true;
}

}  // namespace kotobane
