#include "settings/QtText.h"

#include <algorithm>
#include <unordered_set>

namespace kotobane {

namespace {

std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

bool IsVariationSelector(char16_t u) {
    return u >= 0xFE00 && u <= 0xFE0F;
}

bool IsSurrogatePair(std::u16string_view units, std::size_t i) {
    return i + 1 < units.size() && units[i] >= 0xD800 && units[i] <= 0xDBFF && units[i + 1] >= 0xDC00 &&
           units[i + 1] <= 0xDFFF;
}

// True when the encoding of a piece of text has a "?" that the piece has not: a character lost.
bool Loses(std::u16string_view piece, const std::string& bytes) {
    return std::count(bytes.begin(), bytes.end(), '?') > std::count(piece.begin(), piece.end(), u'?');
}

}  // namespace

std::string Cp932FromOutsideText(const QString& text, QStringList* lost) {
    if (lost != nullptr) lost->clear();
    const std::u16string_view units = Units(text);
    std::string whole = Cp932FromUnicode(units);
    // Every character that CP932 cannot hold becomes one "?"; without more of them than the text has,
    // nothing is lost.
    if (!Loses(units, whole)) return whole;

    std::string kept;
    kept.reserve(whole.size());
    std::unordered_set<std::u16string_view> seen;
    for (std::size_t i = 0; i < units.size();) {
        std::size_t length = 1;
        if (IsSurrogatePair(units, i)) {
            length = 2;
        } else if (i + 1 < units.size() && IsVariationSelector(units[i + 1])) {
            // A character with the selector of its second code; otherwise the selector is a
            // character of its own, which CP932 does not hold.
            const std::string pair = Cp932FromUnicode(units.substr(i, 2));
            if (!Loses(units.substr(i, 2), pair)) length = 2;
        }
        const std::u16string_view piece = units.substr(i, length);
        const std::string bytes = Cp932FromUnicode(piece);
        if (Loses(piece, bytes)) {
            if (lost != nullptr && seen.insert(piece).second) lost->append(QStringFromUnicode(piece));
        } else {
            kept += bytes;
        }
        i += length;
    }
    return kept;
}

}  // namespace kotobane
