#pragma once

// File-name patterns for --include and --exclude, matched against paths with "/" between their parts.

#include <string>
#include <string_view>
#include <vector>

namespace kotobane {

// True when `path` matches the glob `pattern`: "*" stands for any characters but "/", "?" for one
// character but "/", "[abc]", "[a-z]" and "[!abc]" for one character of a set (not "/"), and "**" as a
// whole part ("**/", "/**/", "/**") for any number of parts, none included. A backslash takes the
// next character as it is (not on Windows). Bytes are compared as they are (the case counts).
bool GlobMatch(std::string_view pattern, std::string_view path);

// Which files and folders found in a folder are taken. A pattern holding "/" is matched against the
// path relative to the folder given on the command line ("css/site.css"); one without "/" against the
// base name alone ("*.html"), at any depth.
class PathFilter {
public:
    void Include(std::string pattern) { FIncludes.push_back(std::move(pattern)); }
    void Exclude(std::string pattern) { FExcludes.push_back(std::move(pattern)); }

    // A file is taken when no exclude pattern matches it and, when there are include patterns, one
    // of them does.
    bool TakesFile(std::string_view relative) const;
    // A folder is entered unless an exclude pattern matches it.
    bool EntersFolder(std::string_view relative) const;

private:
    static bool Matches(const std::string& pattern, std::string_view relative);
    std::vector<std::string> FIncludes, FExcludes;
};

}  // namespace kotobane
