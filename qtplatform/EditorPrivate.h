#pragma once

// What the editor control's own sources share: the colours of its bars and marks, and the side bars
// (the line-number bar and the ruler), small widgets that hand their painting and clicks back to the
// editor. Not for use outside the editor.

#include <QColor>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

#include "textutil/TextEncoding.h"

namespace kotobane {

class TEditor;

inline const QColor kEditorSilver(0xC0, 0xC0, 0xC0);      // the bars
inline const QColor kEditorGray(0x80, 0x80, 0x80);        // edge lines, wrap marks, boxes of special bytes
inline const QColor kEditorTeal(0x00, 0x80, 0x80);        // the end-of-file mark
inline const QColor kEditorMaroon(0x80, 0x00, 0x00);      // line-end marks
inline const QColor kEditorChangeTint(0xB8, 0xEC, 0xC0);  // behind places a rewrite changed

// Decoded UTF-16 units as Qt shows them.
inline QString QStringFromUnits(std::u16string_view units) {
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}

// Text put in from outside (typed, pasted or dropped) as bytes of an encoding: in CP932 none when the
// user turns down a text that loses characters (UTF-8 holds every character).
std::optional<std::string> EditorTypedBytes(const QString& text, TextEncoding encoding);
// The same for pasted or dropped text, whose line and paragraph separators end lines as line breaks do.
std::optional<std::string> EditorBytesFromOutside(const QString& text,
                                                  TextEncoding encoding = TextEncoding::Cp932);
// The text of bytes of an encoding as Qt shows it.
inline QString QStringFromEditorBytes(std::string_view bytes, TextEncoding encoding) {
    return QStringFromUnits(ToUnicode(bytes, encoding));
}
// The data type that carries an editor's selected bytes as they are, to an editor of the same encoding.
QString EditorBytesMime(TextEncoding encoding);

// The line-number bar (with the image bar and the left margin beside it); paints through the editor.
class EditorGutter : public QWidget {
public:
    explicit EditorGutter(TEditor* editor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    TEditor* FEditor;
};

// The ruler above the text; paints through the editor.
class EditorRuler : public QWidget {
public:
    explicit EditorRuler(TEditor* editor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TEditor* FEditor;
};

}  // namespace kotobane
