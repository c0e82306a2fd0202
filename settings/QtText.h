#pragma once

// CP932 bytes to and from QString for display, through the lossless conversion of the code page: the
// one bridge between the byte texts of the program and Qt's strings. QtCore only.

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

#include "textutil/CodePage.h"

namespace kotobane {

// UTF-16 text (the program's own texts, written as u"..." literals) as a QString.
inline QString QStringFromUnicode(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The text of CP932 bytes as Qt shows it.
inline QString QStringFromCp932(std::string_view bytes) {
    return QStringFromUnicode(Cp932ToUnicode(bytes));
}

// The CP932 bytes of a text shown by Qt.
inline std::string Cp932FromQString(const QString& text) {
    return Cp932FromUnicode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                static_cast<std::size_t>(text.size())));
}

// Text that comes from outside the program (pasted, typed, dropped) as CP932 bytes, without the
// characters that CP932 cannot hold. Those are listed in lost (when given), each once, in the order
// they first appear; a character is one code point, or a code point with the variation selector that
// picks the second of its two codes. The lossless escapes of bytes that are no character come back
// as their bytes.
std::string Cp932FromOutsideText(const QString& text, QStringList* lost = nullptr);

}  // namespace kotobane
