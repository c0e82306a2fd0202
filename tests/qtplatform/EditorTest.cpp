#include <QtTest>

#include "qtplatform/Editor.h"

class EditorTest : public QObject {
    Q_OBJECT
private slots:
    void singleBytesRoundTrip();
};

void EditorTest::singleBytesRoundTrip() {
    TEditor editor;
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == '\n') continue;
        const std::string bytes(1, static_cast<char>(b));
        editor.SetText(bytes);
        QCOMPARE(editor.GetText(), bytes);
    }
}

QTEST_MAIN(EditorTest)
#include "EditorTest.moc"
