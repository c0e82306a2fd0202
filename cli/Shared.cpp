/*
 * Turns texts into what the terminal shows, shortens long targets for messages, keeps the pair
 * file's lines in the encodings they are needed in, and parses --max-output sizes. EncodedPairs
 * reads the pair file's encoding once and converts its lines on demand. Prepare must run for an
 * encoding before Lines can give it.
 */
#include "cli/Shared.h"

#include <cctype>

#include "rewrite/PairEncoding.h"
#include "rewrite/Rewrite.h"
#include "textutil/CodePage.h"
#include "textutil/FileIo.h"
#include "textutil/SystemText.h"

namespace kotobane {

std::string Shown(std::string_view cp932) {
    return LocaleTextFromCp932(cp932);
}

std::string Shown(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932) return Shown(text);
    const std::string locale = LocaleEncoding();
    // In a UTF-8 or C locale, UTF-8 bytes are printed unchanged. Any other locale goes from UTF-8
    // to CP932 to the locale.
    if (locale == "UTF-8" || locale == "ANSI_X3.4-1968") return std::string(text);
    return Shown(Cp932FromUnicode(Utf8ToUnicode(text)));
}

std::string ShownTarget(std::string_view target, TextEncoding encoding) {
    constexpr std::size_t kWhole = 60, kStart = 40;
    if (target.size() <= kWhole) return std::string(target);
    // Characters are added whole until the next would pass 40 bytes: a 100-byte target of two-byte
    // characters keeps 40 bytes, and 39 ASCII bytes followed by a two-byte character keep 39.
    std::size_t end = 0;
    while (end < target.size()) {
        const std::size_t next = end + CharLengthAt(target, end, encoding);
        if (next > kStart) break;
        end = next;
    }
    return std::string(target.substr(0, end)) + "... (" + std::to_string(target.size()) + " bytes)";
}

void ReportCounts(std::ostream& out, const std::string& file, const std::vector<std::string>& lines,
                  const std::vector<std::size_t>& counts, TextEncoding encoding) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        out << file << ": pair " << (i + 1) << " '"
            << Shown(ShownTarget(std::string_view(lines[i]).substr(0, PairTargetLength(lines[i], encoding)),
                                 encoding),
                     encoding)
            << "': " << counts[i] << "\n";
}

EncodedPairs::EncodedPairs(std::string_view pairFile) {
    const DetectedEncoding detected = DetectEncoding(pairFile);
    if (detected.Bom) pairFile.remove_prefix(kUtf8Bom.size());
    FEncoding = detected.Encoding;
    // The lines are stored under the detected encoding, after the mark is dropped; the other slot
    // stays empty until Prepare fills it.
    FLines[static_cast<int>(FEncoding)] = SplitLines(pairFile);
}

EncodedPairs::EncodedPairs(std::vector<std::string> lines, TextEncoding encoding) : FEncoding(encoding) {
    FLines[static_cast<int>(FEncoding)] = std::move(lines);
}

void EncodedPairs::Prepare(TextEncoding encoding) {
    auto& lines = FLines[static_cast<int>(encoding)];
    // Conversion always starts from the lines as read. When ConvertPairLines throws, the slot
    // stays empty, so a later call tries again.
    if (!lines) lines = ConvertPairLines(*FLines[static_cast<int>(FEncoding)], FEncoding, encoding);
}

const std::vector<std::string>& EncodedPairs::Lines(TextEncoding encoding) const {
    return *FLines[static_cast<int>(encoding)];
}

std::string_view WithoutBom(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8 && text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    return text;
}

std::optional<std::uint64_t> ParseSize(const std::string& text) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Any value past (UINT64_MAX - 9) / 10 is refused before the next digit, so value * 10 + 9
        // can never wrap.
        if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (i == 0) return std::nullopt;
    int shift = 0;
    // Exactly one unit letter may follow the digits, in either case: "4k" gives 4 << 10 = 4096,
    // and "12MB" is refused.
    if (i + 1 == text.size()) {
        const std::size_t unit = std::string_view("KMGT").find(static_cast<char>(std::toupper(text[i])));
        if (unit == std::string_view::npos) return std::nullopt;
        shift = 10 * static_cast<int>(unit + 1);
    } else if (i != text.size()) {
        return std::nullopt;
    }
    if (shift && value > (UINT64_MAX >> shift)) return std::nullopt;
    return value << shift;
}

}  // namespace kotobane
