// The parts of kotobane-rewrite that need no process: file-name patterns and unified diffs.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "cli/Diff.h"
#include "cli/Glob.h"

using namespace kotobane;

namespace {

struct GlobCase {
    const char* pattern;
    const char* path;
    bool matches;
};

TEST(CliParts, GlobPatterns) {
    const GlobCase cases[] = {
        {"*.html", "index.html", true},
        {"*.html", "index.htm", false},
        {"*.html", "a/index.html", false},  // "*" never takes "/"
        {"?.css", "a.css", true},
        {"?.css", "ab.css", false},
        {"[a-c]*", "banana", true},
        {"[!a-c]*", "banana", false},
        {"[!a-c]*", "cherry", false},
        {"[!a-c]*", "date", true},
        {"**/*.css", "site.css", true},  // "**" may stand for no folder
        {"**/*.css", "a/b/site.css", true},
        {"css/**", "css/a/b.css", true},
        {"css/**", "cssx/a.css", false},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "a/x/yb", false},
        {"a**b", "a/b", false},  // not a whole part: two "*"
        {"a**b", "axxb", true},
        {"\\*.txt", "*.txt", true},
        {"\\*.txt", "a.txt", false},
        {"[.txt", "[.txt", true},  // an unclosed set is a plain "["
        {"*", "", true},
        {"", "a", false},
        {"*\xE3\x81\x82*", "x\xE3\x81\x82.html", true},  // bytes as they are
        {"\xE3\x81\x82?", "\xE3\x81\x82\xE3", true},
    };
    for (const GlobCase& c : cases)
        EXPECT_EQ(GlobMatch(c.pattern, c.path), c.matches) << c.pattern << " on " << c.path;
}

TEST(CliParts, FilterMatchesBaseNamesOrRelativePaths) {
    PathFilter filter;
    filter.Include("*.html");
    filter.Include("css/*.css");
    filter.Exclude("old");
    filter.Exclude("**/draft-*");
    const struct {
        const char* path;
        bool file, folder;
    } cases[] = {
        {"index.html", true, true},
        {"deep/er/page.html", true, true},
        {"css/site.css", true, true},
        {"more/css/site.css", false, true},  // a pattern with "/" starts at the folder given
        {"old", false, false},
        {"x/old", false, false},  // a pattern without "/" at any depth
        {"a/draft-1.html", false, false},
        {"notes.txt", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filter.TakesFile(c.path), c.file) << c.path;
        EXPECT_EQ(filter.EntersFolder(c.path), c.folder) << c.path;
    }
}

struct DiffCase {
    const char* name;
    std::string before, after, diff;
};

TEST(CliParts, UnifiedDiffs) {
    const DiffCase cases[] = {
        {"same", "a\n", "a\n", ""},
        {"one line changed, CR LF kept", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n",
         "--- f\n+++ f\n@@ -1,3 +1,3 @@\n a\r\n-b\r\n+B\r\n c\r\n"},
        {"no line break at the end", "x", "y",
         "--- f\n+++ f\n@@ -1,1 +1,1 @@\n-x\n\\ No newline at end of file\n+y\n\\ No newline at end of "
         "file\n"},
        {"from nothing", "", "new\n", "--- f\n+++ f\n@@ -0,0 +1,1 @@\n+new\n"},
        {"two hunks far apart", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n",
         "1\nX\n3\n4\n5\n6\n7\n8\n9\n10\nY\n12\n",
         "--- f\n+++ f\n@@ -1,5 +1,5 @@\n 1\n-2\n+X\n 3\n 4\n 5\n@@ -8,5 +8,5 @@\n 8\n 9\n 10\n-11\n+Y\n "
         "12\n"},
        {"a line split in two", "a\nb c\nd\n", "a\nb\nc\nd\n",
         "--- f\n+++ f\n@@ -1,3 +1,4 @@\n a\n-b c\n+b\n+c\n d\n"},
    };
    for (const DiffCase& c : cases) EXPECT_EQ(UnifiedDiff(c.before, c.after, "f"), c.diff) << c.name;
}

TEST(CliParts, TerminalFormKeepsEveryByte) {
    // In the C locale characters go as they are; bytes that are no CP932 character become \xHH, and
    // a backslash that would read as such a form is doubled.
    EXPECT_EQ(ShownLosslessly("ab\x83\x41"), "ab\x83\x41");
    EXPECT_EQ(ShownLosslessly("a\x80z"), "a\\x80z");
    EXPECT_EQ(ShownLosslessly("\x81"), "\\x81");  // a lead byte at the end
    EXPECT_EQ(ShownLosslessly("\\x41"), "\\\\x41");
    EXPECT_EQ(ShownLosslessly("\\n"), "\\n");

    // In a UTF-8 locale the characters are converted; what is no character stays visible as \xHH.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "ja_JP.UTF-8")) GTEST_SKIP() << "no ja_JP.UTF-8 locale here";
    EXPECT_EQ(ShownLosslessly("\x83\x41 \x95\x5C \x80 \x81"), "\xE3\x82\xA2 \xE8\xA1\xA8 \\x80 \\x81");
    std::setlocale(LC_CTYPE, before.c_str());
}

}  // namespace
