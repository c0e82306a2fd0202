/*
 * Converts between bytes and UTF-16 in UTF-8 or CP932, and guesses which of the two a byte text
 * uses. In UTF-8, each byte outside a well-formed sequence becomes the mark U+F0000 plus the byte,
 * and Utf8FromUnicode writes that mark back as the byte. EncodingSniffer takes the text in pieces
 * through Feed: it keeps the first kDeclarationWindow bytes for a charset declaration and
 * validates UTF-8 with state that spans the pieces. Finish then weighs a BOM, the declaration and
 * the validity, and DetectEncoding runs both steps for one whole buffer.
 */
#include "textutil/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>

#include "textutil/CodePage.h"
#include "textutil/Utf8.h"

namespace kotobane {

std::string_view EncodingName(TextEncoding encoding) noexcept {
    return encoding == TextEncoding::Utf8 ? "UTF-8" : "Shift_JIS";
}

// pos must be below the text size. A byte that does not begin a complete well-formed sequence
// counts as one byte: a lone follow byte, C0, C1, F5 to FF, a sequence cut short by the end, or a
// bad follow byte. For example, E0 80 80 gives 1, since 80 is below the A0 that E0 needs.
std::size_t Utf8CharLengthAt(std::string_view text, std::size_t pos) noexcept {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = at(pos);
    if (b < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) low = 0xA0;   // no overlong form
        if (b == 0xED) high = 0x9F;  // no surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) low = 0x90;   // no overlong form
        if (b == 0xF4) high = 0x8F;  // at most U+10FFFF
    } else {
        return 1;
    }
    if (pos + length > text.size()) return 1;
    if (at(pos + 1) < low || at(pos + 1) > high) return 1;
    for (std::size_t i = 2; i < length; ++i)
        if (at(pos + i) < 0x80 || at(pos + i) > 0xBF) return 1;
    return length;
}

char32_t Utf8CodePointAt(std::string_view text, std::size_t pos, std::size_t length) noexcept {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (length == 1) return b;
    char32_t c = length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    // length must be what Utf8CharLengthAt gave. Example: E3 81 82 starts c at 3, then gives 3 <<
    // 6 | 1 = 0xC1, and 0xC1 << 6 | 2 = 0x3042.
    for (std::size_t i = 1; i < length; ++i) c = c << 6 | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    return c;
}

std::size_t CharLengthAt(std::string_view text, std::size_t pos, TextEncoding encoding) noexcept {
    return encoding == TextEncoding::Utf8 ? Utf8CharLengthAt(text, pos) : CharLengthAt(text, pos);
}

namespace {

constexpr char32_t kByteMarks = 0xF0000;  // U+F0000 + byte: a byte that is not part of a character

// UTF-16 text as UTF-8, an unpaired surrogate as "?"; with `marksAsBytes`, U+F0080 to U+F00FF as the
// byte each stands for.
std::string EncodeUtf8(std::u16string_view text, bool marksAsBytes) {
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back('?');
            continue;
        }
        // Only marks for 0x80 to 0xFF turn back into bytes, and Utf8ToUnicode makes no other
        // marks.
        if (marksAsBytes && c >= kByteMarks + 0x80 && c <= kByteMarks + 0xFF)
            out.push_back(static_cast<char>(c - kByteMarks));
        else
            AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

std::u16string Utf8ToUnicode(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = Utf8CharLengthAt(bytes, pos);
        char32_t c = Utf8CodePointAt(bytes, pos, length);
        if (length == 1 && c >= 0x80) c += kByteMarks;
        // Example: U+F0080 arrives as F3 B0 82 80 and becomes the four marks U+F00F3, U+F00B0,
        // U+F0082 and U+F0080. Utf8FromUnicode writes these back as the same four bytes.
        if (length > 1 && c >= kByteMarks + 0x80 && c <= kByteMarks + 0xFF) {
            // A well-formed mark would read back as the one byte it stands for: show its bytes instead.
            for (std::size_t i = 0; i < length; ++i)
                AppendUtf16(out, kByteMarks + static_cast<unsigned char>(bytes[pos + i]));
        } else {
            AppendUtf16(out, c);
        }
        pos += length;
    }
    return out;
}

std::string Utf8FromUnicode(std::u16string_view text) {
    return EncodeUtf8(text, true);
}

std::string Utf8FromUtf16(std::u16string_view text) {
    return EncodeUtf8(text, false);
}

std::u16string ToUnicode(std::string_view bytes, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? Utf8ToUnicode(bytes) : Cp932ToUnicode(bytes);
}

std::string FromUnicode(std::u16string_view text, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? Utf8FromUnicode(text) : Cp932FromUnicode(text);
}

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Where `what` (lower case) first occurs in `text` at or after `from`, case-blind; npos when not.
std::size_t FindCaseBlind(std::string_view text, std::string_view what, std::size_t from = 0) {
    // Only the text side is lowered, so `what` must already be lower case; every start offset is
    // tried in turn.
    for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < what.size() && AsciiLower(text[i + k]) == what[k]) ++k;
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

// The encoding a charset name stands for: the name lowered, without "-" and "_".
std::optional<TextEncoding> EncodingNamed(std::string_view name) {
    // Example: "Shift_JIS" becomes "shiftjis" and "UTF-8" becomes "utf8"; an empty or unknown name
    // gives nullopt.
    std::string key;
    for (const char c : name)
        if (c != '-' && c != '_') key.push_back(AsciiLower(c));
    for (const char* cp932 : {"shiftjis", "sjis", "xsjis", "windows31j", "cp932", "ms932"})
        if (key == cp932) return TextEncoding::Cp932;
    if (key == "utf8") return TextEncoding::Utf8;
    return std::nullopt;
}

// The value after a name at `at` in `text`: spaces, "=" (or, with `equals` false, none), spaces, an
// optional quote, then the name's characters.
std::string_view ValueAfter(std::string_view text, std::size_t at, bool equals) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    if (equals) {
        if (at >= text.size() || text[at] != '=') return {};
        ++at;
        while (at < text.size() && IsSpace(text[at])) ++at;
    }
    // Only an opening quote is skipped. The value stops at the first character outside the set,
    // such as the closing quote, so charset = "utf-8"> gives utf-8.
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) ++at;
    const std::size_t start = at;
    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '-' ||
                                text[at] == '_' || text[at] == '.' || text[at] == ':'))
        ++at;
    return text.substr(start, at - start);
}

// The first declaration in `head` that names an encoding this program knows, by its position.
std::optional<TextEncoding> Declaration(std::string_view head) {
    struct Found {
        std::size_t at;
        TextEncoding encoding;
    };
    std::optional<Found> first;
    const auto offer = [&](std::size_t at, std::string_view name) {
        if (const auto encoding = EncodingNamed(name); encoding && (!first || at < first->at))
            first = Found{at, *encoding};
    };
    // <meta charset=...> and <meta http-equiv="Content-Type" content="text/html; charset=...">.
    for (std::size_t meta = FindCaseBlind(head, "<meta"); meta != std::string_view::npos;
         meta = FindCaseBlind(head, "<meta", meta + 5)) {
        const std::size_t end = std::min(head.find('>', meta), head.size());
        const std::string_view tag = head.substr(meta, end - meta);
        // Searching within the tag covers both forms: in content="text/html; charset=Shift_JIS"
        // the value is read after "charset", past the "=".
        const std::size_t charset = FindCaseBlind(tag, "charset");
        if (charset != std::string_view::npos) {
            offer(meta, ValueAfter(tag, charset + 7, true));
            // Any later meta tag lies further on and cannot win, so the loop stops once a meta tag
            // has been taken. A tag naming an unknown encoding does not stop it.
            if (first && first->at == meta) break;
        }
    }
    // <?xml version="1.0" encoding="..."?> at the very start.
    if (FindCaseBlind(head.substr(0, 5), "<?xml") == 0) {
        const std::size_t end = std::min(head.find("?>"), head.size());
        const std::size_t encoding = FindCaseBlind(head.substr(0, end), "encoding");
        if (encoding != std::string_view::npos) offer(0, ValueAfter(head.substr(0, end), encoding + 8, true));
    }
    // @charset "...";
    for (std::size_t rule = FindCaseBlind(head, "@charset"); rule != std::string_view::npos;
         rule = FindCaseBlind(head, "@charset", rule + 8)) {
        // "@charset" counts only when followed by a space or by the end of the head. The loop
        // stops at the first such rule, even when its name is unknown.
        if (rule + 8 < head.size() && !IsSpace(head[rule + 8])) continue;
        offer(rule, ValueAfter(head, rule + 8, false));
        break;
    }
    if (!first) return std::nullopt;
    return first->encoding;
}

}  // namespace

void EncodingSniffer::Feed(std::string_view piece) {
    // The head is filled from successive pieces until it holds kDeclarationWindow bytes, and it is
    // scanned once full; a shorter text is scanned by Finish.
    if (FHead.size() < kDeclarationWindow) {
        FHead.append(piece.substr(0, kDeclarationWindow - FHead.size()));
        if (FHead.size() == kDeclarationWindow) ScanHead();
    }
    if (FInvalid) return;
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    const auto* const end = p + piece.size();
    while (p < end) {
        if (FNeed == 0) {
            // Eight ASCII bytes at a time.
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080ULL) break;
                p += 8;
            }
            if (p == end) break;
            const unsigned char b = *p++;
            if (b < 0x80) continue;
            // FLow and FHigh bound only the first follow byte. FNeed, FLow and FHigh persist
            // across Feed calls, so a sequence split between pieces is still checked.
            FLow = 0x80, FHigh = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                FNeed = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                FNeed = 2;
                if (b == 0xE0) FLow = 0xA0;   // no overlong form
                if (b == 0xED) FHigh = 0x9F;  // no surrogate
            } else if (b >= 0xF0 && b <= 0xF4) {
                FNeed = 3;
                if (b == 0xF0) FLow = 0x90;   // no overlong form
                if (b == 0xF4) FHigh = 0x8F;  // at most U+10FFFF
            } else {
                FInvalid = true;
                return;
            }
        } else {
            const unsigned char b = *p++;
            if (b < FLow || b > FHigh) {
                FInvalid = true;
                return;
            }
            FLow = 0x80, FHigh = 0xBF;
            // FMultiByte records that at least one complete multi-byte sequence was seen.
            if (--FNeed == 0) FMultiByte = true;
        }
    }
}

void EncodingSniffer::ScanHead() {
    if (FHeadScanned) return;
    FHeadScanned = true;
    if (const auto declared = Declaration(FHead))
        FDeclared = *declared == TextEncoding::Utf8 ? Declared::Utf8 : Declared::Cp932;
}

// True when more input cannot change what Finish gives. That holds for a BOM, for ill-formed UTF-8
// once the head holds as many bytes as the BOM, and for a CP932 declaration found in a full head.
bool EncodingSniffer::Decided() const noexcept {
    if (FHead.size() >= kUtf8Bom.size() && std::string_view(FHead).starts_with(kUtf8Bom)) return true;
    if (FHead.size() >= kUtf8Bom.size() && FInvalid) return true;
    return FHeadScanned && FDeclared == Declared::Cp932;
}

DetectedEncoding EncodingSniffer::Finish(bool complete) const {
    if (std::string_view(FHead).starts_with(kUtf8Bom)) return {TextEncoding::Utf8, true};
    // With complete false, more bytes may follow, so a sequence still waiting for follow bytes
    // counts as well-formed.
    const bool wellFormed = !FInvalid && (FNeed == 0 || !complete);
    Declared declared = FDeclared;
    if (!FHeadScanned)
        if (const auto found = Declaration(FHead))
            declared = *found == TextEncoding::Utf8 ? Declared::Utf8 : Declared::Cp932;
    // A CP932 declaration outranks the validity of the bytes; the second member is true only on
    // the BOM path above.
    if (declared == Declared::Cp932) return {};
    if (declared == Declared::Utf8) return {wellFormed ? TextEncoding::Utf8 : TextEncoding::Cp932, false};
    // Without a declaration, UTF-8 needs well-formed bytes and at least one multi-byte character,
    // so pure ASCII gives CP932.
    return {wellFormed && FMultiByte ? TextEncoding::Utf8 : TextEncoding::Cp932, false};
}

DetectedEncoding DetectEncoding(std::string_view bytes) {
    EncodingSniffer sniffer;
    sniffer.Feed(bytes);
    return sniffer.Finish();
}

}  // namespace kotobane
