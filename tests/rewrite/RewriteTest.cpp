/*
 * Tests the case-blind rewrite of CP932 text by pair lines in order, the split of a pair line at
 * its first "=" outside a double-byte character, and the listing of "{$name}" tags into a
 * PairList. They also test the list's key index through inserts, deletions and line changes of
 * rows that share a key, and the range errors of those edits. Expected rows come from plain
 * first-match reasoning over the lines. Keys and targets are matched across letter cases,
 * full-width letters and the several codes of each Roman numeral.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
#include "rewrite/TagList.h"
#include "tests/support/ThrowMessage.h"
#include "tests/textutil/RomanNumerals.h"
#include "textutil/CodePage.h"
#include "textutil/Exception.h"

using namespace kotobane;

namespace {

// In "replacement ending in a lone lead byte", "ab" becomes "\x83b", where the b is now a trail
// byte, so "b=c" finds nothing and the result stays "\x83\x62".
TEST(Rewrite, PairListCases) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> pairs;
        std::string expected;
    } cases[] = {
        {"every letter case", "ABC abc Abc aBc", {"abc=xyz"}, "xyz xyz xyz xyz"},
        {"replacement not searched again", "a", {"a=aa"}, "aa"},
        {"later pair sees earlier output", "x", {"x=y", "y=z"}, "z"},
        {"earlier pair never sees later output", "x", {"y=z", "x=y"}, "y"},
        {"from the left, no overlap", "aaa", {"aa=b"}, "ba"},
        {"empty target changes nothing", "abc", {"=x"}, "abc"},
        {"empty replacement deletes", "aXbxc", {"x="}, "abc"},
        {"line without = deletes", "aXbxc", {"x"}, "abc"},
        {"further = belong to the replacement", "x", {"x=a=b"}, "a=b"},
        {"one space", "{$t}", {"{$t}= "}, " "},
        {"trail byte 41 is not A", "\x83\x41", {"A=x"}, "\x83\x41"},
        {"empty pair list", "abc\r\n", {}, "abc\r\n"},
        {"empty text", "", {"a=b"}, ""},
        {"line breaks pass, no final break added", "a\r\nb", {"b=c"}, "a\r\nc"},
        {"replacement keeps its case", "abc", {"B=xYz"}, "axYzc"},
        {"full-width letters fold", "\x82\x81\x82\x60", {"\x82\x60=Z"}, "ZZ"},
        {"Japanese target", "\x83\x65\x83\x4C\x83\x58\x83\x67", {"\x83\x4C\x83\x58=X"}, "\x83\x65X\x83\x67"},
        {"trail byte equal to = in the target", "\x83\x3D", {"\x83\x3D=ok"}, "ok"},
        {"= after a lead byte is its trail byte", "\x83\x41\x41", {"\x83=", "A=b"}, "\x83\x41\x62"},
        {"replacement ending in a lone lead byte", "ab", {"a=\x83", "b=c"}, "\x83\x62"},
        {"small numeral one matches the IBM capital", "\xFA\x4A \x87\x54", {"\xFA\x40=1"}, "1 1"},
        {"IBM capital ten matches both small forms", "\xFA\x49\xEE\xF8", {"\xFA\x53=X"}, "XX"},
        {"numerals one and ten stay apart", "\xFA\x49\xFA\x4A", {"\xFA\x40=1", "\x87\x5D=X"}, "X1"},
    };
    // Each case runs RewriteText without a counts pointer.
    for (const Case& c : cases) EXPECT_EQ(RewriteText(c.text, c.pairs), c.expected) << c.name;
}

TEST(Rewrite, TargetEndingInALoneLeadByte) {
    // The match takes only the lead byte; the rest then starts at the orphaned trail byte, which is a
    // character of its own for the same pair: here an "A" that matches.
    EXPECT_EQ(ReplaceAllIgnoringCase("\x83\x41z", "\x83", "-"), "-\x41z");
    // Each "\x83" here is a lead byte in the text, so both are matched and deleted; the orphaned
    // "\x41" bytes do not match the target "\x83".
    EXPECT_EQ(ReplaceAllIgnoringCase("\x83\x41\x83\x41", "\x83", ""), "\x41\x41");
    // "X\x83" matches "x\x83" across letter cases, leaving the former trail byte.
    EXPECT_EQ(ReplaceAllIgnoringCase("x\x83\x41", "X\x83", "y"), "y\x41");
}

// Trace: "aAa b" becomes "xxx b" by three matches of "a"; "zz" finds nothing; "X B" then matches
// "x b" once, giving "xxq".
TEST(Rewrite, CountsPerPair) {
    std::vector<std::size_t> counts;
    EXPECT_EQ(RewriteText("aAa b", {"a=x", "zz=y", "X B=q"}, &counts), "xxq");
    EXPECT_EQ(counts, (std::vector<std::size_t>{3, 0, 1}));
}

TEST(Rewrite, SplitPairLine) {
    EXPECT_EQ(SplitPairLine("k=v=w").target, "k");
    EXPECT_EQ(SplitPairLine("k=v=w").replacement, "v=w");
    EXPECT_EQ(SplitPairLine("\x83=x=y").target, "\x83=x");  // "=" after a lead byte is its trail byte
}

// Starts from the given rows, and ListTags then adds or resets a row for each tag found.
PairList ListOf(const std::string& text, std::vector<std::string> lines = {}) {
    PairList pairs(std::move(lines));
    ListTags(text, pairs);
    return pairs;
}

// A listed tag gets the value " " (one space); an existing row for the tag keeps its place but
// takes the found key's case and the space value.
TEST(TagList, ListingCases) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> before, after;
    } cases[] = {
        {"two tags, one repeated", "{$title}<p>{$Name}</p>{$title}", {}, {"{$title}= ", "{$Name}= "}},
        {"existing rows keep their place", "{$b}", {"{$a}=1", "{$b}=2"}, {"{$a}=1", "{$b}= "}},
        {"key takes the case found now", "{$TITLE}", {"{$title}=Hello"}, {"{$TITLE}= "}},
        {"empty name", "{$}", {}, {}},
        {"name across a line break", "{$a\r\nb}", {}, {}},
        {"open tag swallows a later tag", "{$x\r\n{$y}", {}, {}},
        {"no nesting", "{$a{$b}", {}, {"{$a{$b}= "}},
        {"open tag at the end", "x{$rest", {}, {"{$rest}= "}},
        {"nothing to list", "plain", {"k=v"}, {"k=v"}},
        {"} as a trail byte stays in the name", "{$\x83\x7D}", {}, {"{$\x83\x7D}= "}},
    };
    // Lines gives the rows in list order.
    for (const Case& c : cases) EXPECT_EQ(ListOf(c.text, c.before).Lines(), c.after) << c.name;
}

TEST(TagList, ClipboardHoldsEveryRowsKey) {
    // Each row's key is followed by CR LF; a repeated tag adds one row, so its key appears once.
    EXPECT_EQ(ClipboardText(ListOf("{$title}{$title}{$Name}")), "{$title}\r\n{$Name}\r\n");
    EXPECT_EQ(ClipboardText(ListOf("{$b}", {"{$a}=1", "{$b}=2"})), "{$a}\r\n{$b}\r\n");
    // A row without "=" gives an empty key, so its line is a bare CR LF; an empty list gives the
    // empty string.
    EXPECT_EQ(ClipboardText(PairList({"nokey", "k=v"})), "\r\nk\r\n");
    EXPECT_EQ(ClipboardText(PairList()), "");
}

TEST(TagList, TagHoldingEqualsIsRefusedAfterEarlierRows) {
    PairList pairs;
    EXPECT_THROW_MSG(ListTags("{$a}{$b=c}{$d}", pairs),
                     Cp932FromUnicode(u"キーは等号記号（“=”）を含めません。"));
    // The row listed before the refused tag stays, and "{$d}" after it is never listed.
    EXPECT_EQ(pairs.Lines(), (std::vector<std::string>{"{$a}= "}));
}

TEST(TagList, CutNextTagCutsTheText) {
    std::string text = "ab{$x}cd{$y";
    // Returns the name without its braces and cuts the text through the closing brace; an open tag
    // takes the rest of the text.
    EXPECT_EQ(CutNextTag(text), "x");
    EXPECT_EQ(text, "cd{$y");
    EXPECT_EQ(CutNextTag(text), "y");
    EXPECT_EQ(text, "");
    text = "none";
    EXPECT_EQ(CutNextTag(text), "");
    EXPECT_EQ(text, "none");
    // A name across CR LF yields nothing, yet the text is still cut past the brace, leaving "z".
    text = "{$a\r\n}z";
    EXPECT_EQ(CutNextTag(text), "");
    EXPECT_EQ(text, "z");
}

// Look-ups ignore letter case; WriteValue writes the key in the case it is given and appends a row
// for a key not found.
TEST(PairListTest, ValueAccess) {
    PairList pairs({"Color=red", "x"});
    EXPECT_EQ(pairs.IndexOfName("COLOR"), 0);
    EXPECT_EQ(pairs.IndexOfName(""), 1);  // a line without "=" has an empty key
    pairs.WriteValue("color", "#FF0000");
    EXPECT_EQ(pairs.Lines()[0], "color=#FF0000");
    pairs.WriteValue("", "#000000");  // the row without a key gets the value
    EXPECT_EQ(pairs.Lines()[1], "=#000000");
    pairs.WriteValue("new", "v");
    EXPECT_EQ(pairs.Lines().back(), "new=v");
    pairs.WriteValue("COLOR", "");  // an empty value removes the row
    // After the removal the remaining rows move up, so "new" is now found at 1.
    EXPECT_EQ(pairs.Lines(), (std::vector<std::string>{"=#000000", "new=v"}));
    EXPECT_EQ(pairs.IndexOfName("new"), 1);
}

// Words of a text split at spaces: the lines of a list.
std::vector<std::string> Words(const std::string& text) {
    // at runs up to the size so that the last word is taken; find gives npos there, and min clamps
    // it. Empty pieces from repeated spaces are skipped.
    std::vector<std::string> words;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The index kept beside the rows, through edits of lists that hold a key twice: after each edit keys
// are looked up ("key:row", -1 for none) and one "key=value" written through the index (an empty
// value removes the row), against the rows a plain first-match search over the lines gives.
TEST(PairListTest, IndexFollowsEditsOfRowsWithDuplicateKeys) {
    // In the last case "B=" has an empty value, so it removes the first row with key b, "b=2",
    // leaving "a=1 d=4".
    enum Op { Insert, Delete, SetLine };
    struct Case {
        const char* name;
        std::string start;
        Op op;
        std::size_t row;
        const char* line;  // for Insert and SetLine
        std::string lookUps, write, after;
    } cases[] = {
        {"insert a duplicate first", "a=1 b=2 A=3", Insert, 0, "A=0", "a:0 b:2", "a=x", "a=x a=1 b=2 A=3"},
        {"insert a duplicate last", "a=1 b=2", Insert, 2, "B=9", "a:0 B:1", "b=x", "a=1 b=x B=9"},
        {"delete the last row, sole of its key", "a=1 b=2", Delete, 1, "", "a:0 b:-1", "b=3", "a=1 b=3"},
        {"delete the last row, a duplicate", "a=1 b=2 A=3", Delete, 2, "", "a:0 b:1", "A=x", "A=x b=2"},
        {"delete the last row, without a key", "a=1 x", Delete, 1, "", "a:0 :-1", "=v", "a=1 =v"},
        {"delete the first of two duplicates", "a=1 b=2 A=3", Delete, 0, "", "a:1 b:0", "a=x", "b=2 a=x"},
        {"delete a middle row", "a=1 b=2 c=3 B=4", Delete, 1, "", "a:0 b:2 c:1", "c=x", "a=1 c=x B=4"},
        {"set a line, key in another case", "a=1 b=2 A=3", SetLine, 0, "A=5", "a:0 b:1", "a=x",
         "a=x b=2 A=3"},
        {"set a line to a new key", "a=1 b=2", SetLine, 0, "c=5", "a:-1 b:1 c:0", "a=x", "c=5 b=2 a=x"},
        {"set the first duplicate to a new key", "a=1 b=2 A=3", SetLine, 0, "c=5", "a:2 c:0", "a=x",
         "c=5 b=2 a=x"},
        {"set a line to an earlier row's key", "a=1 b=2", SetLine, 1, "A=7", "a:0 b:-1", "b=x",
         "a=1 A=7 b=x"},
        {"set a line to a later row's key", "a=1 b=2 c=3", SetLine, 0, "C=0", "a:-1 c:0", "c=x",
         "c=x b=2 c=3"},
        {"set the last row to a new key", "a=1 b=2 B=3", SetLine, 2, "d=4", "b:1 d:2", "B=", "a=1 d=4"},
    };
    for (const Case& c : cases) {
        PairList pairs(Words(c.start));
        switch (c.op) {
            case Insert:
                pairs.Insert(c.row, c.line);
                break;
            case Delete:
                pairs.Delete(c.row);
                break;
            case SetLine:
                pairs.SetLine(c.row, c.line);
                break;
        }
        for (const std::string& lookUp : Words(c.lookUps)) {
            const std::size_t colon = lookUp.find(':');
            const std::string key = lookUp.substr(0, colon);
            // IndexOfName is compared with a signed int, so "-1" in a look-up means no row.
            EXPECT_EQ(pairs.IndexOfName(key), std::stoi(lookUp.substr(colon + 1))) << c.name << ": " << key;
        }
        const ReplacePair write = SplitPairLine(c.write);
        pairs.WriteValue(write.target, write.replacement);
        EXPECT_EQ(pairs.Lines(), Words(c.after)) << c.name;
    }
}

// A row outside the list is the program's range error, named by the edit, and the list stays as it was.
TEST(PairListTest, RowsOutsideTheListThrowTheProgramsException) {
    // Insert accepts a row equal to the size, which appends, so only rows beyond that throw;
    // Delete and SetLine need a row below the size. A row of -1 cast to size_t is the largest
    // value.
    enum Op { Insert, Delete, SetLine };
    const struct {
        std::vector<std::string> start;
        Op op;
        std::size_t row;
        const char* message;
    } cases[] = {
        {{}, SetLine, 0, "PairList::SetLine"},
        {{"a=1", "b=2"}, SetLine, 2, "PairList::SetLine"},
        {{}, Insert, 1, "PairList::Insert"},
        {{"a=1", "b=2"}, Insert, 3, "PairList::Insert"},
        {{}, Delete, 0, "PairList::Delete"},
        {{"a=1", "b=2"}, Delete, 2, "PairList::Delete"},
        {{"a=1"}, Delete, static_cast<std::size_t>(-1), "PairList::Delete"},
    };
    for (const auto& c : cases) {
        PairList pairs(c.start);
        try {
            switch (c.op) {
                case Insert:
                    pairs.Insert(c.row, "x=y");
                    break;
                case Delete:
                    pairs.Delete(c.row);
                    break;
                case SetLine:
                    pairs.SetLine(c.row, "x=y");
                    break;
            }
            // Reached only when the edit did not throw.
            ADD_FAILURE() << c.message << " " << c.row << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.row;
        }
        // A refused edit changes neither the lines nor the index, so "x" is never found.
        EXPECT_EQ(pairs.Lines(), c.start) << c.message << " " << c.row;
        EXPECT_EQ(pairs.IndexOfName("x"), -1) << c.message << " " << c.row;
    }
}

// The key look-ups over the forty codes of the Roman numerals: a key stored in one code is found,
// and its value written, by every code of the same numeral, and by no code of another.
TEST(PairListTest, EveryCodeOfARomanNumeralFindsTheKey) {
    // Each pair of codes is tried both as a short key and as a 300-byte key.
    const auto codes = numerals::AllCodes();
    for (const auto& stored : codes) {
        for (const auto& asked : codes) {
            const bool same = stored.numeral == asked.numeral;
            const std::string what = numerals::Describe(stored) + " asked as " + numerals::Describe(asked);
            const std::string storedKey = "{$" + stored.bytes + "}", askedKey = "{$" + asked.bytes + "}";
            // Keys longer than the look-up's buffer on the stack take the other path.
            const std::string longStored = std::string(300, 'z') + storedKey;
            const std::string longAsked = std::string(300, 'Z') + askedKey;
            PairList pairs({"k=0", storedKey + "=v", longStored + "=L"});
            // The short key is stored in row 1 and the long one in row 2.
            EXPECT_EQ(pairs.IndexOfName(askedKey), same ? 1 : -1) << what;
            EXPECT_EQ(pairs.IndexOfName(longAsked), same ? 2 : -1) << what;
            pairs.WriteValue(askedKey, "w");
            // Only when the numerals differ does WriteValue append a new row in the asked code.
            const std::vector<std::string> written =
                same ? std::vector<std::string>{"k=0", askedKey + "=w", longStored + "=L"}
                     : std::vector<std::string>{"k=0", storedKey + "=v", longStored + "=L", askedKey + "=w"};
            EXPECT_EQ(pairs.Lines(), written) << what;
        }
    }
}

// Each channel is two upper-case hex digits, zero-padded, in red, green, blue order.
TEST(ColorCodeTest, UpperCaseHexInRgbOrder) {
    EXPECT_EQ(ColorCode(255, 0, 0), "#FF0000");
    EXPECT_EQ(ColorCode(0x12, 0xAB, 0x0C), "#12AB0C");
    EXPECT_EQ(ColorCode(0, 0, 0), "#000000");
}

}  // namespace
