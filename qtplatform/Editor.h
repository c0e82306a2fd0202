#pragma once

// The text editor control: a plain-text editor whose whole text is CP932 bytes.

#include <QPlainTextEdit>
#include <string>
#include <string_view>

class TEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TEditor(QWidget* parent = nullptr);

    // The whole text as CP932 bytes: lines joined by CR LF, a final CR LF only when the text ends
    // with a line break.
    std::string GetText() const;
    // Replaces the whole text; CR LF, a lone CR and a lone LF each end a line.
    void SetText(std::string_view bytes);
};
