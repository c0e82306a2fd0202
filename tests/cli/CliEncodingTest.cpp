// kotobane-rewrite on texts of either encoding: each input's encoding found or given, the pair list
// converted to it before anything is written, a byte order mark kept and never matched.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "rewrite/Rewrite.h"
#include "rewrite/RewriteReport.h"
#include "tests/support/Printing.h"
#include "tests/support/TempFolder.h"
#include "textutil/FileIo.h"

using namespace kotobane;

namespace {

enum class Needs { Nothing, Utf8Rewrite, Utf8Report };

// The UTF-8 rewrite (and its report) is there: the cases that need it run only then.
bool Ready(Needs needs) {
    try {
        if (needs != Needs::Nothing) RewriteText("a", {"a=b"}, nullptr, TextEncoding::Utf8);
        if (needs == Needs::Utf8Report) ReportRewrite("a{$b}", {"a=b"}, nullptr, TextEncoding::Utf8);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

const std::string kBom = "\xEF\xBB\xBF";
const std::string kA8 = "\xE3\x81\x82", kA932 = "\x82\xA0";        // "あ"
const std::string kName8 = "\xE5\x90\x8D", kName932 = "\x96\xBC";  // "名"

struct EncodingCase {
    const char* name;
    std::map<std::string, std::string> files;  // name -> bytes, "pairs.txt" among them
    std::string command;                       // "$TOOL" stands for the tool
    int status;
    std::map<std::string, std::string> after;  // files as the run leaves them
    std::string out;                           // standard output, when given
    std::string err;                           // a part of standard error
    Needs needs = Needs::Nothing;
};

void PrintTo(const EncodingCase& c, std::ostream* out) {
    *out << c.name << ": " << c.command;
}

const EncodingCase kCases[] = {
    // The pair file in UTF-8 (with a byte order mark, or found by its bytes) on a CP932 text.
    {"Utf8PairFileWithBomOnCp932Text",
     {{"pairs.txt", kBom + "{$title}=" + kA8 + "\r\n"}, {"in.html", "<p>" + kA932 + "{$TITLE}</p>\r\n"}},
     "$TOOL -p pairs.txt in.html",
     0,
     {},
     "<p>" + kA932 + kA932 + "</p>\r\n",
     ""},
    {"Utf8PairFileWithoutBomOnCp932Text",
     {{"pairs.txt", "{$title}=" + kName8 + "\n"}, {"in.html", "<meta charset=\"Shift_JIS\">{$title}\n"}},
     "$TOOL -p pairs.txt in.html",
     0,
     {},
     "<meta charset=\"Shift_JIS\">" + kName932 + "\n",
     ""},
    // A pair CP932 cannot hold stops the run before any file is written, naming the row and characters.
    {"PairCp932CannotHoldStopsTheRun",
     {{"pairs.txt", "a=b\n{$c}=\xC2\xA9\n"}, {"one.html", "a{$c}\r\n"}, {"two.html", "a" + kA932 + "\r\n"}},
     "$TOOL -p pairs.txt -i one.html two.html",
     1,
     {{"one.html", "a{$c}\r\n"}, {"two.html", "a" + kA932 + "\r\n"}},
     "",
     "cannot use the pair list for Shift_JIS file 'one.html': 2 \x8Ds\x96\xDA\x82\xCC\x81u"
     "U+00A9\x81v"},
    {"PairCp932CannotHoldOnStandardInput",
     {{"pairs.txt", "{$c}=\xC2\xA9\n"}, {"in.html", kA932 + "{$c}"}},
     "$TOOL -p pairs.txt < in.html",
     1,
     {},
     "",
     "cannot use the pair list for Shift_JIS file '(stdin)': 1 "},
    // The user's word over the bytes: UTF-8 bytes rewritten as CP932, where "{" is a trail byte.
    {"EncodingCp932Given",
     {{"pairs.txt", "{$title}=x\r\n"}, {"in.html", kA8 + "{$title}"}},
     "$TOOL --encoding cp932 -p pairs.txt in.html",
     0,
     {},
     kA8 + "{$title}",
     ""},
    {"EncodingUnknown",
     {{"pairs.txt", "a=b\r\n"}, {"in.html", "a"}},
     "$TOOL --encoding latin1 -p pairs.txt in.html",
     2,
     {},
     "",
     "--encoding takes cp932, utf-8 or auto"},
    {"EncodingWithoutValue",
     {{"pairs.txt", "a=b\r\n"}},
     "$TOOL -p pairs.txt --encoding",
     2,
     {},
     "",
     "--encoding needs an encoding"},
    // A pair file in UTF-16 is still refused.
    {"Utf16PairFileRefused",
     {{"pairs.txt", std::string("\xFF\xFE"
                                "a\0=\0b\0",
                                8)},
      {"in.html", "a"}},
     "$TOOL -p pairs.txt in.html",
     1,
     {},
     "",
     "it is UTF-16"},
    // UTF-8 texts: rewritten as UTF-8, the byte order mark kept and never added, line breaks as they are.
    {"Utf8TextWithBom",
     {{"pairs.txt", "{$title}=" + kA932 + "\r\n"}, {"in.html", kBom + "<p>" + kA8 + "{$TITLE}</p>\n"}},
     "$TOOL -p pairs.txt -i in.html",
     0,
     {{"in.html", kBom + "<p>" + kA8 + kA8 + "</p>\n"}},
     "",
     "",
     Needs::Utf8Rewrite},
    {"Utf8TextWithoutBomGetsNone",
     {{"pairs.txt", "{$title}=" + kA932 + "\r\n"}, {"in.html", kA8 + "{$title}\r\n" + kA8 + "\r"}},
     "$TOOL -p pairs.txt in.html",
     0,
     {},
     kA8 + kA8 + "\r\n" + kA8 + "\r",
     "",
     Needs::Utf8Rewrite},
    {"Utf8FromAPipe",
     {{"pairs.txt", "{$title}=" + kName932 + "\r\n"}, {"in.html", kA8 + "{$title}"}},
     "cat in.html | $TOOL -p pairs.txt",
     0,
     {},
     kA8 + kName8,
     "",
     Needs::Utf8Rewrite},
    {"BomNeverMatched",
     {{"pairs.txt", "zz=zz\n" + kBom + "<p>=X\n"}, {"in.html", kBom + "<p>" + kA8}},
     "$TOOL -p pairs.txt in.html",
     0,
     {},
     kBom + "<p>" + kA8,
     "",
     Needs::Utf8Rewrite},
    {"ManyFilesEachInItsEncoding",
     {{"pairs.txt", "{$t}=" + kName932 + "\r\n"},
      {"a.html", "<meta charset=\"utf-8\">{$t}"},
      {"b.html", kA932 + "{$t}"}},
     "$TOOL -p pairs.txt -i a.html b.html",
     0,
     {{"a.html", "<meta charset=\"utf-8\">" + kName8}, {"b.html", kA932 + kName932}},
     "",
     "",
     Needs::Utf8Rewrite},
    {"TagsOfAUtf8Text",
     {{"in.html", kBom + "{$a}" + kA8 + "{$" + kName8 + "}"}},
     "$TOOL --tags in.html",
     0,
     {},
     "{$a}= \r\n{$" + kName8 + "}= \r\n",
     "",
     Needs::Utf8Rewrite},
    {"CountsInTheTextsEncoding",
     {{"pairs.txt", kName932 + "=x\r\n"}, {"in.html", kName8 + kName8}},
     "$TOOL --count -p pairs.txt in.html",
     0,
     {},
     "xx",
     "in.html: pair 1 '" + kName8 + "': 2",
     Needs::Utf8Rewrite},
    {"DryRunInTheFilesEncodings",
     {{"pairs.txt", kName932 + "=x\r\n"}, {"a.html", kName8}, {"b.html", kName932}},
     "$TOOL --dry-run -p pairs.txt -i a.html b.html",
     0,
     {{"a.html", kName8}, {"b.html", kName932}},
     "a.html: would be rewritten, 1 replacement\n  pair 1 '" + kName8 +
         "': 1\nb.html: would be rewritten, 1 replacement\n  pair 1 '" + kName932 + "': 1\n",
     "",
     Needs::Utf8Rewrite},
    {"ReportInTheTextsEncoding",
     {{"pairs.txt", kName932 + "=" + kA932 + "\r\n"}, {"in.html", kBom + kName8 + "{$left}"}},
     "$TOOL --report -p pairs.txt in.html",
     0,
     {},
     kBom + kA8 + "{$left}",
     "\"target\":\"" + kName8 + "\",\"replacement\":\"" + kA8 +
         "\",\"count\":1,\"refused\":0}],\"leftover_tags\":[{\"tag\":\"{$left}\",\"line\":1}]",
     Needs::Utf8Report},
};

class CliEncoding : public ::testing::TestWithParam<EncodingCase> {
protected:
    testsupport::TempFolder FFolder{"kotobane-cli-encoding-"};
};

TEST_P(CliEncoding, Runs) {
    const EncodingCase& c = GetParam();
    if (!Ready(c.needs)) GTEST_SKIP() << "the UTF-8 rewrite or its report is not built in";
    for (const auto& [name, bytes] : c.files) std::ofstream(FFolder.Path(name), std::ios::binary) << bytes;
    const std::string out = FFolder.Path(".out"), err = FFolder.Path(".err");
    const std::string line = "cd '" + FFolder.Path() +
                             "' && TOOL='" KOTOBANE_REWRITE_EXE
                             "' && export LC_ALL=C && unset LANGUAGE && (" +
                             c.command + ") > '" + out + "' 2> '" + err + "'";
    const int raw = std::system(line.c_str());
    const std::string errText = ReadWholeFile(err).value_or("");
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << testsupport::Escaped(errText);
    if (!c.out.empty()) {
        EXPECT_EQ(testsupport::Escaped(ReadWholeFile(out).value_or("")), testsupport::Escaped(c.out));
    }
    EXPECT_NE(errText.find(c.err), std::string::npos) << testsupport::Escaped(errText);
    for (const auto& [name, bytes] : c.after)
        EXPECT_EQ(testsupport::Escaped(ReadWholeFile(FFolder.Path(name)).value_or("")),
                  testsupport::Escaped(bytes))
            << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, CliEncoding, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
