/*
 * Tests the two on-disk forms of the pair list. One is a plain line file split on CR LF, LF or a
 * lone CR; the other is a two-column CSV in CP932 or in UTF-8 with a mark. Each reader returns a
 * PairFileRead that holds either Lines, or a Fault with a 1-based Line and a What text. Each
 * writer returns a PairFileWrite with either Bytes or a Fault. The cases cover line breaks,
 * duplicate targets, encoding refusals, exact written bytes, and round trips in which written
 * lines must read back unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewrite/PairFile.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

using Lines = std::vector<std::string>;

// Lines and fault texts are CP932 bytes, so UTF-16 literals are converted before they are compared
// or searched for.
std::string Sj(std::u16string_view text) {
    return Cp932FromUnicode(text);
}

// The fault's line and whether its text holds a word, or "ok".
struct Expected {
    std::size_t line;
    std::u16string_view word;
};

// The ASSERT stops before Fault is dereferenced if the read unexpectedly succeeded. The word only
// has to occur somewhere in What, so a short fragment is enough.
void ExpectFault(const PairFileRead& read, const Expected& expected, const char* name) {
    ASSERT_FALSE(read.Ok()) << name;
    EXPECT_EQ(read.Fault->Line, expected.line) << name;
    EXPECT_NE(read.Fault->What.find(Sj(expected.word)), std::string::npos)
        << name << ": " << read.Fault->What;
}

TEST(PairFile, ReadsLines) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"CR LF", "a=b\r\nc=d\r\n", {"a=b", "c=d"}},
        {"final break adds no line", "a=b\r\n", {"a=b"}},
        {"no final break", "a=b\r\nc=d", {"a=b", "c=d"}},
        {"LF and lone CR", "a=b\nc=d\re=f", {"a=b", "c=d", "e=f"}},
        {"empty lines passed over", "\r\na=b\r\n\r\n\nc=d\r\n", {"a=b", "c=d"}},
        {"further = in the replacement", "x=a=b\r\n", {"x=a=b"}},
        {"line without = kept as it is", "x\r\n", {"x"}},
        {"empty file", "", {}},
        {"Shift-JIS kept byte for byte", Sj(u"{$題名}=表示\r\n"), {Sj(u"{$題名}=表示")}},
        {"trail byte 3D is no separator", "\x83\x3D=ok\r\n", {"\x83\x3D=ok"}},
        {"full-width and half-width are other targets", Sj(u"a=1\r\nａ=2\r\n"), {"a=1", Sj(u"ａ=2")}},
    };
    for (const Case& c : cases) {
        const PairFileRead read = ReadPairFile(c.bytes);
        // gtest evaluates the streamed message only when the assertion fails, so Fault is read
        // only when the read did fail.
        ASSERT_TRUE(read.Ok()) << c.name << ": " << read.Fault->What;
        EXPECT_EQ(read.Lines, c.lines) << c.name;
    }
}

TEST(PairFile, RefusesBadFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        Expected fault;
    } cases[] = {
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF"
         "a=b\r\n",
         {1, u"UTF-8"}},
        {"UTF-16 LE mark",
         std::string("\xFF\xFE"
                     "a\0=\0",
                     6),
         {1, u"UTF-16"}},
        {"UTF-16 without mark", std::string("a\0=\0b\0", 6), {1, u"UTF-16"}},
        {"duplicate target", "a=1\r\nb=2\r\na=3\r\n", {3, u"1 行目にも"}},
        {"duplicate in another letter case", "abc=1\r\n\r\nABC=2\r\n", {3, u"\"ABC\""}},
        {"duplicate of a line without =", "x\nX=2\n", {2, u"1 行目にも"}},
        {"duplicate full-width letters", Sj(u"ａ=1\r\nＡ=2\r\n"), {2, u"1 行目にも"}},
    };
    for (const Case& c : cases) ExpectFault(ReadPairFile(c.bytes), c.fault, c.name);
}

// Every line, the last one included, is written with CR LF after it, and an empty list gives no
// bytes. Reading back must restore lines that have further '=', a leading '=' or no '='.
TEST(PairFile, WritesAndReadsBack) {
    const Lines lines = {"a=b", "x=a=b", "{$t}= ", Sj(u"表=示"), "\x83\x3D=ok", "=only value", "bare"};
    const PairFileWrite write = WritePairFile(lines);
    ASSERT_TRUE(write.Ok());
    EXPECT_EQ(write.Bytes,
              "a=b\r\nx=a=b\r\n{$t}= \r\n" + Sj(u"表=示") + "\r\n\x83\x3D=ok\r\n=only value\r\nbare\r\n");
    const PairFileRead read = ReadPairFile(write.Bytes);
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(read.Lines, lines);
    EXPECT_EQ(WritePairFile({}).Bytes, "");
}

TEST(PairFile, RefusesLineBreaksWhenWriting) {
    struct Case {
        const char* name;
        Lines lines;
        std::size_t row;
        std::u16string_view word;
    } cases[] = {
        {"CR LF in a replacement", {"a=b", "c=d\r\ne"}, 2, u"置換文字列に改行"},
        {"LF in a replacement", {"c=d\ne"}, 1, u"置換文字列に改行"},
        {"CR in a target", {"a=b", "x=y", "c\rd=e"}, 3, u"置換対象語に改行"},
    };
    // The refusal names the 1-based row and which part holds the break, and it mentions CSV. No
    // bytes are written at all, not even the rows before the bad one.
    for (const Case& c : cases) {
        const PairFileWrite write = WritePairFile(c.lines);
        ASSERT_FALSE(write.Ok()) << c.name;
        EXPECT_EQ(write.Fault->Line, c.row) << c.name;
        EXPECT_NE(write.Fault->What.find(Sj(c.word)), std::string::npos) << c.name;
        EXPECT_NE(write.Fault->What.find("CSV"), std::string::npos) << c.name;
        EXPECT_TRUE(write.Bytes.empty()) << c.name;
    }
}

// A one-field record becomes a target with an empty replacement. Empty records, and a record of
// two empty fields, are dropped. Line breaks inside quotes become CR LF. UTF-8 input with a mark
// comes out as CP932 lines.
TEST(PairCsv, ReadsRecords) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"plain", "a,b\r\nc,d\r\n", {"a=b", "c=d"}},
        {"no final break", "a,b\r\nc,d", {"a=b", "c=d"}},
        {"LF breaks", "a,b\nc,d\n", {"a=b", "c=d"}},
        {"one field is an empty replacement", "a\r\n", {"a="}},
        {"empty second field", "a,\r\n", {"a="}},
        {"empty records passed over", "\r\na,b\r\n,\r\n\r\n", {"a=b"}},
        {"quoted comma", "\"a,b\",\"c,d\"\r\n", {"a,b=c,d"}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\r\n", {"say \"hi\"=\""}},
        {"line break in a value becomes CR LF", "k,\"one\ntwo\r\nthree\"\r\n", {"k=one\r\ntwo\r\nthree"}},
        {"= in a replacement", "x,a=b\r\n", {"x=a=b"}},
        {"spaces kept", " a , b \r\n", {" a = b "}},
        {"Shift-JIS", Sj(u"{$題名},表示\r\n"), {Sj(u"{$題名}=表示")}},
        {"Shift-JIS with trail byte 5C", Sj(u"ソ,表\r\n"), {Sj(u"ソ=表")}},
        {"UTF-8 with a mark", bom + "\xE8\xA1\xA8,\"\xE7\xA4\xBA,\"\r\n", {Sj(u"表=示,")}},
        {"UTF-8 Roman numeral and wave dash", bom + "\xE2\x85\xA0,\xEF\xBD\x9E\r\n", {Sj(u"Ⅰ=～")}},
        {"UTF-8 empty", bom, {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        const PairFileRead read = ReadPairCsv(c.bytes);
        ASSERT_TRUE(read.Ok()) << c.name << ": " << read.Fault->What;
        EXPECT_EQ(read.Lines, c.lines) << c.name;
    }
}

TEST(PairCsv, RefusesBadFiles) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string bytes;
        Expected fault;
    } cases[] = {
        {"quote never closed", "a,b\r\nc,\"d\r\ne\r\n", {2, u"閉じられていません"}},
        {"text after a closing quote", "a,b\r\n\"c\"x,d\r\n", {2, u"後に文字"}},
        {"quote inside an unquoted value", "a,b\"c\r\n", {1, u"囲まれていない"}},
        {"three fields", "a,b\r\nc,d,e\r\n", {2, u"列が 3 つ"}},
        {"= in a target", "a,b\r\nx=y,z\r\n", {2, u"等号記号"}},
        {"duplicate in another letter case", "Tag,1\r\n\"a\nb\",2\r\ntag,3\r\n", {4, u"1 行目にも"}},
        {"line counted past a quoted break", "\"a\r\nb\",1\r\nc,\"d\ne\"\r\nc,2\r\n", {5, u"3 行目にも"}},
        {"UTF-8 character CP932 lacks", bom + "a,b\r\nc,\xF0\x9F\x98\x80\r\n", {2, u"U+1F600"}},
        {"UTF-8 accented letter", bom + "caf\xC3\xA9,x\r\n", {1, u"U+00E9"}},
        {"UTF-8 malformed", bom + "a,b\r\n\xC3(,x\r\n", {2, u"UTF-8"}},
        {"UTF-8 overlong", bom + "\xC0\xAF,x\r\n", {1, u"UTF-8"}},
        {"UTF-8 surrogate", bom + "\xED\xA0\x80,x\r\n", {1, u"UTF-8"}},
        {"UTF-16",
         std::string("\xFF\xFE"
                     "a\0,\0b\0",
                     8),
         {1, u"UTF-16"}},
    };
    for (const Case& c : cases) ExpectFault(ReadPairCsv(c.bytes), c.fault, c.name);
}

TEST(PairCsv, RoundTripsInBothEncodings) {
    const Lines lines = {
        "plain=value",   "comma,key=a,b",   "quote\"key=say \"hi\"", "break=one\r\ntwo\r\n",
        "x=a=b",         "{$t}= ",          Sj(u"{$題名}=ソ表示"),   "\x83\x3D=ok",
        "=only a value", " spaced = both ",
    };
    // Each encoding is written and read back on its own. The reader has to tell the encoding from
    // the bytes alone.
    for (const CsvEncoding encoding : {CsvEncoding::Cp932, CsvEncoding::Utf8Bom}) {
        const PairFileWrite write = WritePairCsv(lines, encoding);
        ASSERT_TRUE(write.Ok());
        // The UTF-8 mark must appear only in the UTF-8 form.
        EXPECT_EQ(write.Bytes.starts_with("\xEF\xBB\xBF"), encoding == CsvEncoding::Utf8Bom);
        const PairFileRead read = ReadPairCsv(write.Bytes);
        ASSERT_TRUE(read.Ok()) << read.Fault->What;
        EXPECT_EQ(read.Lines, lines) << (encoding == CsvEncoding::Cp932 ? "CP932" : "UTF-8");
    }
}

TEST(PairCsv, EveryByteTheGridHoldsComesBackFromUtf8) {
    // Each byte alone, and each lead byte before each byte: bytes that are no CP932 character go into the
    // file as the private-use characters of the lossless conversion, as UTF-8 of four bytes each.
    Lines lines;
    std::string alone;
    for (unsigned b = 0; b <= 0xFF; ++b)
        if (b != '\r' && b != '\n') alone += {static_cast<char>(b), ' '};
    lines.push_back("alone=" + alone);
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsDBCSLeadByte(static_cast<char>(lead))) continue;
        std::string pairs;
        for (unsigned trail = 0; trail <= 0xFF; ++trail)
            if (trail != '\r' && trail != '\n')
                pairs += {static_cast<char>(lead), static_cast<char>(trail), ' '};
        // Each line also ends on a bare lead byte, so a lead byte with nothing after it goes
        // through the round trip too.
        lines.push_back("lead " + std::to_string(lead) + "=" + pairs + static_cast<char>(lead));
    }
    const PairFileWrite write = WritePairCsv(lines, CsvEncoding::Utf8Bom);
    ASSERT_TRUE(write.Ok());
    EXPECT_NE(write.Bytes.find("\xF3\xB0\x82\x80"), std::string::npos);  // the byte 80
    const PairFileRead read = ReadPairCsv(write.Bytes);
    ASSERT_TRUE(read.Ok()) << read.Fault->What;
    EXPECT_EQ(read.Lines, lines);
}

// Fields holding a comma, a quote or a line break are quoted, and their quotes are doubled. A line
// with no '=' becomes a record whose second field is empty, and every record ends in CR LF.
TEST(PairCsv, WritesRfc4180) {
    EXPECT_EQ(WritePairCsv({"a=b", "c,d=\"e\"", "f=g\r\nh", "bare"}, CsvEncoding::Cp932).Bytes,
              "a,b\r\n\"c,d\",\"\"\"e\"\"\"\r\nf,\"g\r\nh\"\r\nbare,\r\n");
    EXPECT_EQ(WritePairCsv({Sj(u"表=示")}, CsvEncoding::Utf8Bom).Bytes,
              "\xEF\xBB\xBF\xE8\xA1\xA8,\xE7\xA4\xBA\r\n");
    // A lead byte before a comma is no character: the comma still quotes the field.
    EXPECT_EQ(WritePairCsv({"\x83,=x"}, CsvEncoding::Cp932).Bytes, "\"\x83,\",x\r\n");
    // Reading the quoted field back must give the lone lead byte followed by the comma, not a
    // two-byte character.
    const PairFileRead read = ReadPairCsv("\"\x83,\",x\r\n");
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(read.Lines, Lines{"\x83,=x"});
}

TEST(PairFileFault, NamesTheLine) {
    // The fault text is the line number, then a CP932 label, then What unchanged.
    EXPECT_EQ(PairFileFaultText({12, "x"}), "12" + Sj(u" 行目: ") + "x");
}

}  // namespace
