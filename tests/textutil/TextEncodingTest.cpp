/*
 * Tests encoding detection and the UTF-8 conversions. Each case in kDetection goes to
 * DetectEncoding and to an EncodingSniffer, fed whole, split in two and byte by byte. Random
 * inputs from EdgeBytes are checked against ByCharacterLengths, a reference rule built on
 * Utf8CharLengthAt. Round trips through Utf8ToUnicode and Utf8FromUnicode cover every string of up
 * to three bytes, showing bytes that are no character as marks in U+F0080..U+F00FF. Further tests
 * set the file writer Utf8FromUtf16 against the display writer on marks and unpaired surrogates,
 * and check Utf8CodePointAt against AppendUtf8.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/Printing.h"
#include "textutil/CodePage.h"
#include "textutil/TextEncoding.h"
#include "textutil/Utf8.h"

using namespace kotobane;

namespace {

// The flag is true only in kUtf8Bom, the answer for input that starts with the full UTF-8 byte
// order mark.
constexpr DetectedEncoding kCp932{TextEncoding::Cp932, false};
constexpr DetectedEncoding kUtf8{TextEncoding::Utf8, false};
constexpr DetectedEncoding kUtf8Bom{TextEncoding::Utf8, true};

// "あ" in UTF-8 and in CP932.
const std::string kA8 = "\xE3\x81\x82";
const std::string kA932 = "\x82\xA0";

// The name becomes the suffix of each instance's test name through the generator below, so it must
// be unique and made only of letters, digits and underscores.
struct DetectionCase {
    const char* name;
    std::string bytes;
    DetectedEncoding expected;
};

// Lets gtest report a failing case by its name and escaped bytes rather than printing the raw
// bytes.
void PrintTo(const DetectionCase& c, std::ostream* out) {
    *out << c.name << ": " << testsupport::Escaped(c.bytes);
}

// The rules are tried in order: a full BOM, then the first known declaration lying wholly within
// the first kDeclarationWindow bytes, then well-formed multi-byte UTF-8, with CP932 left as the
// fallback. A UTF-8 declaration yields to bytes that are not UTF-8. In DeclarationCutByTheWindow,
// the 21-byte meta tag starts 12 bytes before the window's end, so it is cut off and the UTF-8
// bytes decide.
const DetectionCase kDetection[] = {
    // The byte order mark decides, whatever follows or is declared.
    {"BomAlone", "\xEF\xBB\xBF", kUtf8Bom},
    {"BomWithAscii", "\xEF\xBB\xBF{$title}", kUtf8Bom},
    {"BomWithInvalidBytes", "\xEF\xBB\xBF" + kA932 + "\xFF", kUtf8Bom},
    {"BomOverShiftJisDeclaration", "\xEF\xBB\xBF<meta charset=\"Shift_JIS\">", kUtf8Bom},
    {"BomCutShort", "\xEF\xBB", kCp932},
    // Declarations, each form and spelling; a declaration of CP932 wins over bytes that happen to be
    // well-formed UTF-8.
    {"MetaCharsetShiftJis", "<meta charset=\"Shift_JIS\"><p>" + kA8, kCp932},
    {"MetaCharsetUnquotedSjis", "<META CHARSET=sjis>" + kA8, kCp932},
    {"MetaCharsetSingleQuotedXSjis", "<meta charset='x-sjis'>" + kA8, kCp932},
    {"MetaCharsetWindows31J", "<meta charset=\"windows-31j\">" + kA8, kCp932},
    {"MetaCharsetCp932", "<meta charset = \"CP932\" />" + kA8, kCp932},
    {"MetaCharsetMs932", "<meta charset=\"ms932\">" + kA8, kCp932},
    {"MetaCharsetShiftDashJis", "<meta charset=\"shift-jis\">" + kA8, kCp932},
    {"HttpEquivShiftJis",
     "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">" + kA8, kCp932},
    {"HttpEquivUtf8", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">abc", kUtf8},
    {"MetaCharsetUtf8OnAscii", "<meta charset=\"UTF-8\"><title>{$title}</title>", kUtf8},
    {"MetaCharsetUtf8Unquoted", "<meta charset=utf8>" + kA8, kUtf8},
    {"XmlEncodingShiftJis", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>" + kA8 + "</a>", kCp932},
    {"XmlEncodingUtf8", "<?xml version='1.0' encoding='UTF-8'?><a/>", kUtf8},
    {"CssCharsetShiftJis", "@charset \"Shift_JIS\";\nbody{}" + kA8, kCp932},
    {"CssCharsetUtf8", "@charset \"utf-8\";\nbody { content: \"x\"; }", kUtf8},
    // The first declaration counts; one that names an unknown encoding is passed over.
    {"FirstDeclarationWins", "<meta charset=\"utf-8\"><meta charset=\"Shift_JIS\">", kUtf8},
    {"UnknownCharsetFallsToBytes", "<meta charset=\"EUC-JP\">" + kA8, kUtf8},
    {"UnknownCharsetThenKnown", "<meta charset=\"EUC-JP\"><meta charset=\"sjis\">" + kA8, kCp932},
    // The bytes win over a UTF-8 declaration they contradict.
    {"Utf8DeclaredButCp932Bytes", "<meta charset=\"UTF-8\">" + kA932 + "{$title}", kCp932},
    {"Utf8DeclaredButTruncated", "<meta charset=\"UTF-8\">\xE3\x81", kCp932},
    // Declarations count only where they are declarations, and only near the start.
    {"CharsetOutsideMeta", "<p>charset=sjis</p>" + kA8, kUtf8},
    {"EncodingOutsideXmlHeading", "<a encoding=\"Shift_JIS\">" + kA8, kUtf8},
    {"DeclarationPastTheWindow", std::string(kDeclarationWindow, ' ') + "<meta charset=\"sjis\">" + kA8,
     kUtf8},
    {"DeclarationCutByTheWindow", std::string(kDeclarationWindow - 12, ' ') + "<meta charset=\"sjis\">" + kA8,
     kUtf8},
    // No declaration: well-formed multi-byte UTF-8, else CP932.
    {"Empty", "", kCp932},
    {"PureAscii", "<p>{$title}</p>\r\n", kCp932},
    {"Utf8Hiragana", kA8 + "{$title}", kUtf8},
    {"Utf8TwoByte", "caf\xC3\xA9", kUtf8},
    {"Utf8FourByte", "\xF0\x9F\x98\x80", kUtf8},
    {"Cp932Hiragana", kA932 + "{$title}", kCp932},
    {"Cp932ThatIsWellFormedUtf8", "\xC3\xBD", kUtf8},  // half-width "ﾃｽ" reads as "ý"
    {"Cp932ThatIsWellFormedUtf8Declared", "<meta charset=\"Shift_JIS\">\xC3\xBD", kCp932},
    {"Utf8ThenAStrayByte", kA8 + "\x80", kCp932},
    {"Overlong", "\xC0\xAF", kCp932},
    {"OverlongThreeBytes", "\xE0\x80\xAF", kCp932},
    {"SurrogateInThreeBytes", "\xED\xA0\x80", kCp932},
    {"PastU10FFFF", "\xF4\x90\x80\x80", kCp932},
    {"ByteF5", "\xF5\x80\x80\x80", kCp932},
    {"ByteFF", "\xFF", kCp932},
    {"TruncatedAtTheEnd", "abc\xE3\x81", kCp932},
};

// Each row of kDetection becomes one instance of every TEST_P below.
class Detection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, GivesTheEncoding) {
    EXPECT_EQ(DetectEncoding(GetParam().bytes), GetParam().expected);
}

// Fed a piece at a time, at every split into two and byte by byte, the answer is the same, and once
// the sniffer says it is decided, nothing that follows changes it.
TEST_P(Detection, GivesTheSameAnswerPieceByPiece) {
    const std::string& bytes = GetParam().bytes;
    // Short inputs are split at every offset, longer ones (the window cases) at every 61st. split
    // runs up to the size inclusive, so an empty first or second piece is fed too and must change
    // nothing.
    for (std::size_t split = 0; split <= bytes.size(); split += bytes.size() > 64 ? 61 : 1) {
        EncodingSniffer sniffer;
        sniffer.Feed(std::string_view(bytes).substr(0, split));
        sniffer.Feed(std::string_view(bytes).substr(split));
        EXPECT_EQ(sniffer.Finish(), GetParam().expected) << "split at " << split;
    }
    EncodingSniffer sniffer;
    // Holds the answer Finish() gave at the first byte after which Decided() turned true. Feeding
    // goes on after that call, so Finish() must not stop the sniffer or fix its answer early.
    std::optional<DetectedEncoding> decided;
    for (const char c : bytes) {
        sniffer.Feed(std::string_view(&c, 1));
        if (!decided && sniffer.Decided()) decided = sniffer.Finish();
    }
    EXPECT_EQ(sniffer.Finish(), GetParam().expected);
    // If Decided() never turned true, only the final answer is checked.
    if (decided) {
        EXPECT_EQ(*decided, GetParam().expected);
    }
}

// Names each instance after the case, e.g. Cases/Detection.GivesTheEncoding/BomAlone.
INSTANTIATE_TEST_SUITE_P(Cases, Detection, ::testing::ValuesIn(kDetection),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes rich in the edges of UTF-8: every kind of lead byte, continuation bytes, ASCII.
std::string EdgeBytes(std::mt19937& random, std::size_t length) {
    static const unsigned char kBytes[] = {0x00, 0x41, 0x7B, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                           0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE3, 0xED, 0xEE, 0xEF, 0xF0,
                                           0xF3, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF, 0xB0, 0x82, 0x81, 0xBB};
    std::string bytes;
    while (bytes.size() < length) {
        // Four draws in six append one byte from kBytes, and one each appends a four-byte mark or
        // a three-byte character, so well-formed sequences sit among stray bytes. Whole sequences
        // are appended, so the result can run up to three bytes past length.
        switch (random() % 6) {
            case 0:  // a well-formed mark character U+F0080..U+F00FF
                bytes += "\xF3\xB0";
                // Third byte 0x82 or 0x83 and fourth 0x80..0xBF give U+F0080..U+F00FF. For
                // example, F3 B0 82 80 is (3<<18)|(0x30<<12)|(2<<6), which is U+F0080.
                bytes += static_cast<char>(0x82 + random() % 2);
                bytes += static_cast<char>(0x80 + random() % 64);
                break;
            case 1:  // a well-formed character
                bytes += "\xE3\x81\x82";
                break;
            default:
                bytes += static_cast<char>(kBytes[random() % std::size(kBytes)]);
        }
    }
    return bytes;
}

// What the sniffer checks, by the one character-length routine: no byte past ASCII stands alone.
DetectedEncoding ByCharacterLengths(std::string_view bytes) {
    // Records whether any character longer than one byte was seen, so pure ASCII ends as CP932, as
    // in PureAscii.
    bool multiByte = false;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = Utf8CharLengthAt(bytes, pos);
        // A byte of 0x80 or above that Utf8CharLengthAt reads as one byte stands alone, which
        // settles on CP932 at once. For example, kA8 followed by 0x80 gives CP932.
        if (length == 1 && static_cast<unsigned char>(bytes[pos]) >= 0x80) return kCp932;
        multiByte = multiByte || length > 1;
        pos += length;
    }
    return multiByte ? kUtf8 : kCp932;
}

TEST(Detection, AgreesWithTheCharacterLengthsOnRandomBytes) {
    // A fixed seed gives the same 20000 inputs on every run, so a failure can be reproduced.
    std::mt19937 random(18);
    for (int round = 0; round < 20000; ++round) {
        // Appended, not "a" + ...: GCC 12 warns falsely (-Wrestrict) on a literal + a string.
        std::string bytes = "a";
        // The leading "a" keeps every input non-empty and rules out a byte order mark. Neither the
        // byte pool nor the appended sequences hold '<' or '@', so no declaration can form and the
        // bytes alone decide.
        bytes += EdgeBytes(random, random() % 24);
        ASSERT_EQ(DetectEncoding(bytes), ByCharacterLengths(bytes)) << testsupport::Escaped(bytes);
    }
}

// --- the lossless display conversion ---

std::string Hex(std::string_view bytes) {
    return testsupport::Escaped(bytes);
}

TEST(Utf8Display, EveryOneAndTwoByteStringComesBack) {
    // Checks all 256 one-byte and 65536 two-byte strings: whatever the bytes, the trip to display
    // text and back must leave them unchanged.
    std::string bytes(2, '\0');
    for (unsigned a = 0; a <= 0xFF; ++a) {
        const std::string one(1, static_cast<char>(a));
        ASSERT_EQ(Utf8FromUnicode(Utf8ToUnicode(one)), one) << Hex(one);
        bytes[0] = static_cast<char>(a);
        for (unsigned b = 0; b <= 0xFF; ++b) {
            bytes[1] = static_cast<char>(b);
            ASSERT_EQ(Utf8FromUnicode(Utf8ToUnicode(bytes)), bytes) << Hex(bytes);
        }
    }
}

TEST(Utf8Display, EveryThreeByteStringComesBack) {
    std::string bytes(3, '\0');
    std::u16string shown;
    for (unsigned a = 0; a <= 0xFF; ++a) {
        bytes[0] = static_cast<char>(a);
        for (unsigned b = 0; b <= 0xFF; ++b) {
            bytes[1] = static_cast<char>(b);
            for (unsigned c = 0; c <= 0xFF; ++c) {
                bytes[2] = static_cast<char>(c);
                // Covers all 16777216 three-byte strings; FAIL() ends the test at the first string
                // that does not come back.
                if (Utf8FromUnicode(Utf8ToUnicode(bytes)) != bytes) FAIL() << Hex(bytes);
            }
        }
    }
}

TEST(Utf8Display, RandomEdgeStringsComeBack) {
    std::mt19937 random(5);
    for (int round = 0; round < 50000; ++round) {
        // Lengths run from 0 to 39 (plus any overshoot), so the empty string is among the inputs.
        const std::string bytes = EdgeBytes(random, random() % 40);
        ASSERT_EQ(Utf8FromUnicode(Utf8ToUnicode(bytes)), bytes) << Hex(bytes);
    }
}

TEST(Utf8Display, ShowsCharactersAsThemselvesAndOtherBytesAsMarks) {
    struct Case {
        std::string bytes;
        std::u16string shown;
    };
    const Case cases[] = {
        {"a" + kA8, u"aあ"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xFF", u"\U000F00FF"},
        {"\xC0\xAF", u"\U000F00C0\U000F00AF"},                // overlong
        {"\xED\xA0\x80", u"\U000F00ED\U000F00A0\U000F0080"},  // a surrogate in three bytes
        {"\xE3\x81", u"\U000F00E3\U000F0081"},                // cut short
        // A well-formed mark would read back as one byte: its own bytes show as marks.
        {"\xF3\xB0\x82\x80", u"\U000F00F3\U000F00B0\U000F0082\U000F0080"},
        {"\xF3\xB0\x80\x80", u"\U000F0000"},  // below the marks: itself
    };
    // Each case is checked both ways: the bytes decode to the shown text, and the shown text
    // encodes back to the same bytes.
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUnicode(c.bytes), c.shown) << Hex(c.bytes);
        EXPECT_EQ(Utf8FromUnicode(c.shown), c.bytes) << Hex(c.bytes);
    }
}

// --- UTF-8 for files: every character as itself ---

TEST(Utf8Encoding, WritesMarksAsCharactersAndUnpairedSurrogatesAsQuestionMarks) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string forFiles;    // Utf8FromUtf16
        std::string forDisplay;  // Utf8FromUnicode
    };
    // Both writers turn each unpaired surrogate into '?', and they differ only on marks. The file
    // writer writes U+F0083 as its four UTF-8 bytes, while the display writer writes the single
    // byte 0x83 that the mark stands for. U+F0000 lies below the mark range, so both write it as a
    // character.
    const Case cases[] = {
        {"characters", u"aあ", "a" + kA8, "a" + kA8},
        {"a pair", u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a mark", u"\U000F0083", "\xF3\xB0\x82\x83", "\x83"},
        {"the last mark", u"\U000F00FF", "\xF3\xB0\x83\xBF", "\xFF"},
        {"below the marks", u"\U000F0000", "\xF3\xB0\x80\x80", "\xF3\xB0\x80\x80"},
        {"a high surrogate at the end", u"a\xD800", "a?", "a?"},
        {"a low surrogate alone",
         u"\xDC00"
         "b",
         "?b", "?b"},
        {"a high surrogate before a letter",
         u"\xDBFF"
         "a",
         "?a", "?a"},
        {"a pair the wrong way round", u"\xDC00\xD800", "??", "??"},
        {"a high surrogate before a pair", u"\xD800\xD83D\xDE00", "?\xF0\x9F\x98\x80", "?\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        // Comparing escaped strings makes a failure show readable bytes.
        EXPECT_EQ(Hex(Utf8FromUtf16(c.text)), Hex(c.forFiles)) << c.name;
        EXPECT_EQ(Hex(Utf8FromUnicode(c.text)), Hex(c.forDisplay)) << c.name;
    }
}

TEST(Utf8Encoding, AnUnpairedSurrogateGivesWellFormedBytesAndWhatCp932Gives) {
    // A text holding unpaired surrogates comes to the same CP932 bytes whether it is written as CP932
    // or goes through a UTF-8 file first.
    const std::u16string texts[] = {
        u"a\xD800",
        u"\xDC00"
        "b",
        u"\xDC00\xD800",
        u"x\xD800\xD83D\xDE00y",
        u"\xFF5E\xD801",
    };
    for (const std::u16string& text : texts) {
        const std::string bytes = Utf8FromUtf16(text);
        // Requires the UTF-8 to hold no lone byte past ASCII, so by ByCharacterLengths' rule such
        // output never counts as stray bytes.
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t length = Utf8CharLengthAt(bytes, pos);
            ASSERT_FALSE(length == 1 && static_cast<unsigned char>(bytes[pos]) >= 0x80) << Hex(bytes);
            pos += length;
        }
        // Decoding the UTF-8 and encoding to CP932 must give the same bytes as encoding the UTF-16
        // text directly, so each unpaired surrogate ends as the same '?' on both paths.
        EXPECT_EQ(Hex(Cp932FromUnicode(Utf8ToUnicode(bytes))), Hex(Cp932FromUnicode(text))) << Hex(bytes);
    }
}

TEST(Utf8Decoding, GivesTheCodePointOfEveryWellFormedCharacter) {
    const auto check = [](const std::string& bytes) {
        const std::size_t length = Utf8CharLengthAt(bytes, 0);
        // Skips candidates that are not exactly one well-formed character, so overlong forms,
        // surrogates and truncated sequences from the loops below are ignored.
        if (length != bytes.size()) return;
        std::string again;
        AppendUtf8(again, Utf8CodePointAt(bytes, 0, length));
        ASSERT_EQ(Hex(again), Hex(bytes));
    };
    EXPECT_EQ(Utf8CodePointAt("A", 0, 1), U'A');
    EXPECT_EQ(Utf8CodePointAt("x" + kA8, 1, 3), U'あ');
    EXPECT_EQ(Utf8CodePointAt("\xF4\x8F\xBF\xBF", 0, 4), U'\U0010FFFF');
    for (unsigned a = 0; a <= 0x7F; ++a) check(std::string(1, static_cast<char>(a)));
    // Leads 0xC0..0xF4 with every continuation byte cover all two- and three-byte characters. The
    // fourth byte takes only three values, keeping the four-byte part to a sample.
    for (unsigned a = 0xC0; a <= 0xF4; ++a) {
        for (unsigned b = 0x80; b <= 0xBF; ++b) {
            check({static_cast<char>(a), static_cast<char>(b)});
            for (unsigned c = 0x80; c <= 0xBF; ++c) {
                check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                for (const unsigned d : {0x80u, 0x9Fu, 0xBFu})
                    check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                           static_cast<char>(d)});
            }
        }
    }
}

}  // namespace
