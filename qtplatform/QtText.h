#pragma once

// CP932 bytes to and from QString for display, through the lossless conversion of the code page.

#include <QString>
#include <string>
#include <string_view>

#include "textutil/CodePage.h"

// The text of CP932 bytes as Qt shows it.
inline QString QStringFromCp932(std::string_view bytes) {
    const std::u16string text = Cp932ToUnicode(bytes);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The CP932 bytes of a text shown by Qt.
inline std::string Cp932FromQString(const QString& text) {
    return Cp932FromUnicode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                static_cast<std::size_t>(text.size())));
}
