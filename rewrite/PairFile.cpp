/*
 * Reads and writes the pair list in two file forms: the plain pair file and a two-column CSV.
 * ReadPairFile splits the bytes into lines and keeps each non-empty one. ReadPairCsv first
 * converts a UTF-8 file with a byte order mark to CP932 line by line, then hands CP932 bytes to
 * CsvReader. CsvReader walks the bytes with one cursor and one line counter, record by record.
 * Both readers check targets for duplicates through TargetsSeen, which folds letter case. Each
 * reader stops at the first fault and reports it with its line. The writers rebuild the lines as
 * bytes ending in CR LF, quoting CSV fields as needed and, for UTF-8, converting the whole CSV
 * text at once.
 */
#include "rewrite/PairFile.h"

#include <algorithm>
#include <unordered_map>

#include "rewrite/Rewrite.h"
#include "textutil/CodePage.h"
#include "textutil/TextEncoding.h"
#include "textutil/TextLines.h"
#include "textutil/Utf8.h"

namespace kotobane {

namespace {

std::string Cp932(std::u16string_view text) {
    return Cp932FromUnicode(text);
}

PairFileFault Fault(std::size_t line, std::string what) {
    return PairFileFault{line, std::move(what)};
}

bool StartsWithUtf8Bom(std::string_view bytes) {
    return bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
}

// A UTF-16 file: a byte order mark, or two ASCII characters each with a zero byte beside it.
bool LooksLikeUtf16(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // FF FE and FE FF are the two UTF-16 byte order marks.
    if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF)))
        return true;
    if (bytes.size() < 4) return false;
    const auto ascii = [&](std::size_t i) { return at(i) >= 0x09 && at(i) < 0x80; };
    // Without a mark, "A\0B\0" (little-endian) or "\0A\0B" (big-endian) is taken as UTF-16; the
    // ASCII test starts at 0x09, so four zero bytes match neither form.
    return (ascii(0) && at(1) == 0 && ascii(2) && at(3) == 0) ||
           (at(0) == 0 && ascii(1) && at(2) == 0 && ascii(3));
}

// Remembers the targets seen, without regard to letter case, with the line of each.
class TargetsSeen {
public:
    // The line that had the target already, or 0 after recording it.
    std::size_t Add(std::string_view target, std::size_t line) {
        // emplace leaves an existing entry unchanged, so a third copy is still reported against
        // the first line; 0 can mean "new" only because lines count from 1.
        const auto [it, added] = FSeen.emplace(AnsiCaseFold(target), line);
        return added ? 0 : it->second;
    }

private:
    std::unordered_map<std::string, std::size_t> FSeen;
};

std::string DuplicateText(std::string_view target, std::size_t earlier) {
    return Cp932(u"置換対象語 \"") + std::string(target) + Cp932(u"\" は ") + std::to_string(earlier) +
           Cp932(u" 行目にもあります（大文字と小文字は区別しません）");
}

std::string KeyEqualsText() {
    return Cp932(u"置換対象語に等号記号（“=”）は使えません");
}

bool HoldsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// ---- UTF-8 ----

// True when the encoding of a piece has a "?" that the piece has not: CP932 cannot hold a character of it.
bool Loses(std::u16string_view piece, const std::string& bytes) {
    // Comparing counts rather than looking for any "?" keeps a real "?" in the text from being
    // taken for a lost character.
    return std::count(bytes.begin(), bytes.end(), '?') > std::count(piece.begin(), piece.end(), u'?');
}

// The first character of a text that CP932 cannot hold, as CP932 cannot show it: its code "U+XXXX".
std::string FirstLostCharacter(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size();) {
        std::size_t length = 1;
        // A high surrogate with a unit after it is treated as one character, so the reported code
        // is the full code point.
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size()) {
            length = 2;
        } else if (i + 1 < units.size() && units[i + 1] >= 0xFE00 && units[i + 1] <= 0xFE0F &&
                   !Loses(units.substr(i, 2), Cp932FromUnicode(units.substr(i, 2)))) {
            length = 2;  // a character with the selector of its second code
        }
        const std::u16string_view piece = units.substr(i, length);
        // Each piece is converted on its own, so the first piece that loses a character is the one
        // reported, not merely the first line.
        if (Loses(piece, Cp932FromUnicode(piece))) {
            char32_t c = piece[0];
            if (length == 2 && c >= 0xD800 && c <= 0xDBFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (piece[1] - 0xDC00);
            static const char kHex[] = "0123456789ABCDEF";
            std::string code;
            for (char32_t v = c; v != 0 || code.size() < 4; v >>= 4) code.insert(code.begin(), kHex[v & 0xF]);
            return "U+" + code;
        }
        i += length;
    }
    return {};
}

// The CP932 bytes of a UTF-8 text (its mark already taken off), line by line, or the fault on its line.
std::optional<PairFileFault> Cp932FromUtf8(std::string_view bytes, std::string& out) {
    std::size_t line = 1;
    std::u16string units;
    // Converts the units gathered for the current line; on success they are appended and cleared
    // for the next line, and on loss the fault carries the current line.
    const auto flush = [&]() -> std::optional<PairFileFault> {
        std::string encoded = Cp932FromUnicode(units);
        if (Loses(units, encoded))
            return Fault(line, Cp932(u"Shift-JIS（CP932）で表せない文字 ") + FirstLostCharacter(units) +
                                   Cp932(u" があります"));
        out += encoded;
        units.clear();
        return std::nullopt;
    };
    for (std::size_t at = 0; at < bytes.size();) {
        const char b = bytes[at];
        // Break bytes are copied as they are and CR LF counts as one line, so the converted text
        // keeps the file's line numbers for CsvReader's messages.
        if (b == '\r' || b == '\n') {
            if (auto fault = flush()) return fault;
            out += b;
            ++at;
            if (b == '\r' && at < bytes.size() && bytes[at] == '\n') {
                out += '\n';
                ++at;
            }
            ++line;
            continue;
        }
        const std::size_t length = Utf8CharLengthAt(bytes, at);
        // A single byte at or above 0x80 means the UTF-8 is not well-formed.
        if (length == 1 && static_cast<unsigned char>(b) >= 0x80)
            return Fault(line, Cp932(u"UTF-8 として正しくないバイトがあります"));
        AppendUtf16(units, Utf8CodePointAt(bytes, at, length));
        at += length;
    }
    // The last line may have no break after it, so it is flushed here.
    return flush();
}

// ---- CSV ----

// The bytes that end or quote a field; none of them is ever the trail byte of a CP932 character.
bool IsCsvSpecial(char b) {
    return b == ',' || b == '"' || b == '\r' || b == '\n';
}

// Reads the records of CP932 CSV bytes into pair lines.
class CsvReader {
public:
    explicit CsvReader(std::string_view bytes) : FBytes(bytes) {}

    PairFileRead Read() {
        PairFileRead read;
        std::vector<std::string> fields;
        // ReadRecord always moves FAt forward and always pushes at least one field, so the loop
        // ends and fields[0] exists below.
        while (FAt < FBytes.size()) {
            // Kept before reading because a quoted line break moves FLine on; a record's faults
            // name the line it starts on.
            const std::size_t recordLine = FLine;
            fields.clear();
            if (auto fault = ReadRecord(fields)) {
                read.Fault = std::move(fault);
                return read;
            }
            // A blank line, or one of only commas such as ",,", gives nothing, and it is skipped
            // before the column count is checked.
            if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); }))
                continue;  // an empty record
            if (fields.size() > 2) {
                read.Fault =
                    Fault(recordLine, Cp932(u"列が ") + std::to_string(fields.size()) +
                                          Cp932(u" つあります（置換対象語と置換文字列の 2 つまでです）"));
                return read;
            }
            const std::string& target = fields[0];
            if (FindEquals(target)) {
                read.Fault = Fault(recordLine, KeyEqualsText());
                return read;
            }
            if (const std::size_t earlier = FSeen.Add(target, recordLine)) {
                read.Fault = Fault(recordLine, DuplicateText(target, earlier));
                return read;
            }
            // A record of one field gives "target=", an empty replacement.
            read.Lines.push_back(target + "=" + (fields.size() > 1 ? fields[1] : std::string()));
        }
        return read;
    }

private:
    // True when the target holds an "=" where the pair list would split it.
    static bool FindEquals(std::string_view text) { return PairTargetLength(text) != text.size(); }

    bool AtBreak() const { return FAt < FBytes.size() && (FBytes[FAt] == '\r' || FBytes[FAt] == '\n'); }

    // Moves past a line break at FAt.
    void SkipBreak() {
        if (FBytes[FAt] == '\r' && FAt + 1 < FBytes.size() && FBytes[FAt + 1] == '\n') ++FAt;
        ++FAt;
        ++FLine;
    }

    // Appends the character at FAt (one or two bytes) and moves past it.
    void TakeCharacter(std::string& field) {
        // A lead byte takes its next byte only when that byte is not a comma, quote or break, so a
        // special byte always ends a field even after a stray lead byte.
        const std::size_t length =
            IsDBCSLeadByte(FBytes[FAt]) && FAt + 1 < FBytes.size() && !IsCsvSpecial(FBytes[FAt + 1]) ? 2 : 1;
        field.append(FBytes.substr(FAt, length));
        FAt += length;
    }

    // One record, up to and past its line break or the end of the bytes.
    std::optional<PairFileFault> ReadRecord(std::vector<std::string>& fields) {
        for (;;) {
            std::string field;
            if (FAt < FBytes.size() && FBytes[FAt] == '"') {
                // An unclosed quote is reported on the line where it opened, not at the end of the
                // bytes.
                const std::size_t opened = FLine;
                ++FAt;
                for (;;) {
                    if (FAt >= FBytes.size())
                        return Fault(opened, Cp932(u"引用符（\"）が閉じられていません"));
                    if (FBytes[FAt] == '"') {
                        // A doubled quote inside quotes stands for one quote and does not close
                        // the field.
                        if (FAt + 1 < FBytes.size() && FBytes[FAt + 1] == '"') {
                            field += '"';
                            FAt += 2;
                            continue;
                        }
                        ++FAt;
                        break;
                    }
                    if (AtBreak()) {
                        // A line break inside a value is the program's CR LF.
                        SkipBreak();
                        field += "\r\n";
                        continue;
                    }
                    TakeCharacter(field);
                }
                // After a closing quote only a comma, a break or the end may follow: "ab"c is
                // refused.
                if (FAt < FBytes.size() && FBytes[FAt] != ',' && !AtBreak())
                    return Fault(FLine, Cp932(u"閉じた引用符（\"）の後に文字があります"));
            } else {
                while (FAt < FBytes.size() && FBytes[FAt] != ',' && !AtBreak()) {
                    if (FBytes[FAt] == '"')
                        return Fault(FLine, Cp932(u"引用符（\"）で囲まれていない値の中に引用符があります"));
                    TakeCharacter(field);
                }
            }
            fields.push_back(std::move(field));
            // A trailing comma at the very end, as in "a,", still pushes an empty second field
            // before this return.
            if (FAt >= FBytes.size()) return std::nullopt;
            if (FBytes[FAt] == ',') {
                ++FAt;
                continue;
            }
            // Anything else here is a break, because both field loops stop only at the end, a
            // comma or a break.
            SkipBreak();
            return std::nullopt;
        }
    }

    std::string_view FBytes;
    std::size_t FAt = 0;
    std::size_t FLine = 1;
    TargetsSeen FSeen;
};

void AppendCsvField(std::string& out, std::string_view field) {
    // A field with no comma, quote or break is written bare; otherwise it is quoted and its quotes
    // doubled: a"b becomes "a""b".
    if (std::none_of(field.begin(), field.end(), IsCsvSpecial)) {
        out.append(field);
        return;
    }
    out += '"';
    for (const char b : field) {
        out += b;
        if (b == '"') out += '"';
    }
    out += '"';
}

}  // namespace

PairFileRead ReadPairFile(std::string_view bytes) {
    PairFileRead read;
    if (StartsWithUtf8Bom(bytes)) {
        read.Fault = Fault(
            1, Cp932(u"UTF-8（BOM 付き）のファイルです。置換リストは Shift-JIS（CP932）で保存してください"));
        return read;
    }
    if (LooksLikeUtf16(bytes)) {
        read.Fault =
            Fault(1, Cp932(u"UTF-16 のファイルです。置換リストは Shift-JIS（CP932）で保存してください"));
        return read;
    }
    TargetsSeen seen;
    std::size_t line = 1;
    // The counter also advances over empty lines, so fault lines match the file's own lines.
    for (const TextLine& each : TextLines(bytes, kAnyBreak)) {
        const std::string_view text = each.Text;
        if (!text.empty()) {
            // Only the part before the splitting "=" is the target checked for duplicates; the
            // whole line is kept unchanged.
            const std::string_view target = text.substr(0, PairTargetLength(text));
            if (const std::size_t earlier = seen.Add(target, line)) {
                read.Fault = Fault(line, DuplicateText(target, earlier));
                return read;
            }
            read.Lines.emplace_back(text);
        }
        ++line;
    }
    return read;
}

PairFileWrite WritePairFile(const std::vector<std::string>& lines) {
    PairFileWrite write;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const ReplacePair pair = SplitPairLine(lines[row]);
        // The target is checked first, so the message names the target when both hold a break.
        if (HoldsLineBreak(pair.target) || HoldsLineBreak(pair.replacement)) {
            write.Fault =
                Fault(row + 1, Cp932(HoldsLineBreak(pair.target) ? u"置換対象語" : u"置換文字列") +
                                   Cp932(u"に改行があります。改行は置換リストのファイル（1 行に 1 組）に"
                                         u"書けません。CSV で保存してください"));
            // The bytes gathered so far are dropped, so a refused list gives no partial file.
            write.Bytes.clear();
            return write;
        }
        write.Bytes.append(lines[row]).append("\r\n");
    }
    return write;
}

PairFileRead ReadPairCsv(std::string_view bytes) {
    if (StartsWithUtf8Bom(bytes)) {
        std::string cp932;
        if (auto fault = Cp932FromUtf8(bytes.substr(3), cp932)) {
            PairFileRead read;
            read.Fault = std::move(fault);
            return read;
        }
        // CsvReader keeps only a view of cp932, which lives until Read returns.
        return CsvReader(cp932).Read();
    }
    if (LooksLikeUtf16(bytes)) {
        PairFileRead read;
        read.Fault = Fault(1, Cp932(u"UTF-16 のファイルです。CSV は Shift-JIS（CP932）か BOM 付きの UTF-8 で"
                                    u"保存してください"));
        return read;
    }
    return CsvReader(bytes).Read();
}

PairFileWrite WritePairCsv(const std::vector<std::string>& lines, CsvEncoding encoding) {
    std::string text;
    for (const std::string& line : lines) {
        const ReplacePair pair = SplitPairLine(line);
        AppendCsvField(text, pair.target);
        text += ',';
        AppendCsvField(text, pair.replacement);
        text += "\r\n";
    }
    PairFileWrite write;
    if (encoding == CsvEncoding::Cp932) {
        write.Bytes = std::move(text);
    } else {
        // The whole CSV text is converted at once from CP932 through UTF-16 and prefixed with the
        // byte order mark, so the bytes of quoted line breaks and commas stay where they are.
        write.Bytes = "\xEF\xBB\xBF" + Utf8FromUtf16(Cp932ToUnicode(text));
    }
    return write;
}

std::string PairFileFaultText(const PairFileFault& fault) {
    return std::to_string(fault.Line) + Cp932(u" 行目: ") + fault.What;
}

}  // namespace kotobane
