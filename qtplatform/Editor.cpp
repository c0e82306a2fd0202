#include "qtplatform/Editor.h"

#include "textutil/CodePage.h"

TEditor::TEditor(QWidget* parent) : QPlainTextEdit(parent) {}

std::string TEditor::GetText() const {
    const QString text = toPlainText();
    std::string bytes = Cp932FromUnicode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 32);
    for (char c : bytes) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

void TEditor::SetText(std::string_view bytes) {
    std::string lines;
    lines.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            lines.push_back('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            lines.push_back(bytes[i]);
        }
    }
    const std::u16string text = Cp932ToUnicode(lines);
    setPlainText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}
