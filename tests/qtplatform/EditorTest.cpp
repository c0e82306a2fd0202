/*
 * Drives TEditor through its public calls and simulated Qt input and checks what GetText,
 * FileBytes, the caret and the line formats give back. SetText turns every lone CR or LF into CR
 * LF while keeping all other bytes, and a loaded file remembers its encoding, byte order mark and
 * per-line breaks, so saving writes the original bytes again. Colouring comes from a THTMLFountain
 * set on the editor; many tests call grab() or show the window first, because formats, rows and
 * caret rectangles depend on painting and on real geometry. The unnamed-namespace helpers build
 * the expected values: WithCrLf for text, FormatAt and ColoursOf for formats, WriteFile for input
 * files. Positions throughout are byte offsets into the CR LF text.
 */
#include <QClipboard>
#include <QFontInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QToolTip>
#include <QtTest>
#include <fstream>
#include <random>

#include "qtplatform/Editor.h"
#include "qtplatform/HtmlFountain.h"

using namespace kotobane;

// QTest::addColumn and QFETCH need every column type registered as a metatype, so each type that a
// data slot uses as a column is declared here.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(HtmlTokenKind)
Q_DECLARE_METATYPE(std::size_t)
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(TLineBreakStyle)

namespace {

// What GetText gives back for bytes set with SetText: every CR LF, lone CR and lone LF becomes CR LF.
std::string WithCrLf(std::string_view bytes) {
    // Builds the expected text byte by byte; for example "a\rb\r\nc\n" becomes "a\r\nb\r\nc\r\n".
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            out += "\r\n";
            // Only a CR followed by an LF is one break, so its LF is skipped here; "\n\r" stays
            // two breaks and becomes "\r\n\r\n".
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out.push_back(bytes[i]);
        }
    }
    return out;
}

std::string Sjis(const char* text) {
    // Returns its bytes unchanged: the literals passed in are already CP932 bytes. A literal
    // holding a NUL would be cut at it, which is why the NUL row builds its strings with an
    // explicit length.
    return text;
}

// The formats the colouring puts on a line as the editor draws it, as (start, length, format).
QList<QTextLayout::FormatRange> FormatsOf(TEditor& editor, int line) {
    // The editor numbers lines with std::size_t while the tests count with int, hence the cast.
    return editor.LineFormats(static_cast<std::size_t>(line));
}

// The format covering a position of a line, or an empty one.
QTextCharFormat FormatAt(TEditor& editor, int line, int column) {
    // The first range covering the column wins; for a column no range covers, the default format
    // has no foreground brush, and its brush colour reads as black.
    for (const QTextLayout::FormatRange& r : FormatsOf(editor, line))
        if (column >= r.start && column < r.start + r.length) return r.format;
    return {};
}

void WriteFile(const QString& path, const std::string& bytes) {
    // Opened in binary mode so that CR, LF, NUL and 0x1A bytes reach the file exactly as given.
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << bytes;
}

}  // namespace

// QtTest runs every private slot as a test in the order declared, feeding each one from the slot
// of the same name ending in _data.
class EditorTest : public QObject {
    Q_OBJECT
private slots:
    void singleBytesRoundTrip();
    void doubleByteCodesRoundTrip();
    void randomBytesRoundTrip();
    void lineBreaks_data();
    void lineBreaks();
    void fileReadingAndWriting();
    void savingReportsFailure();
    void fileFormRoundTrip_data();
    void fileFormRoundTrip();
    void reopenInTheOtherEncoding();
    void textFormHandsOver();
    void newLinesTakeTheDominantBreak();
    void utf8CaretAndColumns();
    void utf8PlaceholderColoured();
    void utf8TypingAndClipboard();
    void encodingChangeKeepsTheBytes();
    void fontIsJapaneseMonospace();
    void fountainColours_data();
    void fountainColours();
    void colouringFollowsBracketPairsAcrossLines();
    void colouringFollowsEdits();
    void tokenAtCaret_data();
    void tokenAtCaret();
    void selectTokenAtCaret();
    void lineNumberClickSelectsRow();
    void wrapByteIsClamped_data();
    void wrapByteIsClamped();
    void wordWrapUsesWrapColumn();
    void columnWidthNeedsWindow();
    void textAreaLeft();
    void topRowIsClamped();
    void wheelHandlerReplacesScrolling();
    void doubleClickHandlerSeesClickedPlace();
    void resizeHandlerRuns();
    void changeHandlerSeesEveryEdit();
    void returnKeepsIndent();
    void backspaceUnindents();
    void afterEditorColour();
    void pastedSeparatorsEndLines();
    void editingKeys_data();
    void editingKeys();
    void typingIsOneUndoStep();
    void undoKeepsSixtyFourSteps();
    void modifiedFlag();
    void copyCutAndPaste();
    void inputMethodCommitsText();
    void mouseDragSelects();
    void wrapRowsFollowEdits();
    void topRowCountsDisplayRows();
    void largeTextColoursOnlyWhatIsDrawn();
    void colouringAfterAnEditFarAbove();
    void moveSelection_data();
    void moveSelection();
    void dropsTextButNotFiles();
    void longLineDrawnFromTheMiddle_data();
    void longLineDrawnFromTheMiddle();
    void longLineFollowsEdits();
    void caretBlinkRepaintsOnlyTheCaret();
    void caretBeyondLineEnd_data();
    void caretBeyondLineEnd();
    void clickBeyondLineEnd();
};

// Every byte value alone, including the lead byte of a double-byte code with no trail, must come
// back unchanged; only CR and LF become CR LF.
void EditorTest::singleBytesRoundTrip() {
    TEditor editor;
    for (int b = 0; b < 256; ++b) {
        const std::string bytes(1, static_cast<char>(b));
        editor.SetText(bytes);
        QCOMPARE(editor.GetText(), WithCrLf(bytes));
    }
}

// The lines text ends each two-byte code with a break, so lead and trail stay paired; in the
// joined text a trail byte may pair with the next lead instead, which tests the other way of
// splitting the same bytes. Codes holding a CR or LF byte become breaks, and WithCrLf expects
// those too.
void EditorTest::doubleByteCodesRoundTrip() {
    // Every two-byte code on a line of its own, all in one text, and all of them run together.
    std::string lines, together;
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = 0; trail < 256; ++trail) {
            lines += static_cast<char>(lead);
            lines += static_cast<char>(trail);
            lines += '\n';
            together += static_cast<char>(lead);
            together += static_cast<char>(trail);
        }
    }
    TEditor editor;
    editor.SetText(lines);
    QCOMPARE(editor.GetText(), WithCrLf(lines));
    editor.SetText(together);
    QCOMPARE(editor.GetText(), WithCrLf(together));
}

void EditorTest::randomBytesRoundTrip() {
    // A fixed seed makes every run produce the same 50 texts, each between 1 and 300 random bytes
    // long, so a failure can be repeated.
    std::mt19937 random(932);
    std::uniform_int_distribution<int> byte(0, 255);
    TEditor editor;
    for (int round = 0; round < 50; ++round) {
        std::string bytes(1 + random() % 300, '\0');
        for (char& c : bytes) c = static_cast<char>(byte(random));
        editor.SetText(bytes);
        QCOMPARE(editor.GetText(), WithCrLf(bytes));
    }
}

// The rows cover empty text, a final break kept or missing, lone breaks of both kinds, LF then CR
// counted as two breaks, a text made only of breaks, NUL bytes, and bytes that are no break and
// must pass through whatever they read as.
void EditorTest::lineBreaks_data() {
    QTest::addColumn<std::string>("set");
    QTest::addColumn<std::string>("got");
    QTest::newRow("empty") << std::string() << std::string();
    QTest::newRow("no final break") << Sjis("a\r\nb") << Sjis("a\r\nb");
    QTest::newRow("final break kept") << Sjis("a\r\n") << Sjis("a\r\n");
    QTest::newRow("lone CR") << Sjis("a\rb\r") << Sjis("a\r\nb\r\n");
    QTest::newRow("lone LF") << Sjis("a\nb") << Sjis("a\r\nb");
    QTest::newRow("LF CR is two breaks") << Sjis("a\n\rb") << Sjis("a\r\n\r\nb");
    QTest::newRow("only breaks") << Sjis("\r\n\r\n") << Sjis("\r\n\r\n");
    QTest::newRow("NUL kept") << std::string("a\0\r\n\0", 5) << std::string("a\0\r\n\0", 5);
    QTest::newRow("NBSP-like and separators survive")
        << Sjis("\xA0\x81\x40\x87\x40\xFA\x40\xED\x40") << Sjis("\xA0\x81\x40\x87\x40\xFA\x40\xED\x40");
}

void EditorTest::lineBreaks() {
    QFETCH(std::string, set);
    QFETCH(std::string, got);
    TEditor editor;
    editor.SetText(set);
    QCOMPARE(editor.GetText(), got);
}

// The file holds a lone CR, a lone LF, a CR LF, a NUL and a 0x1A byte, ten bytes in all, then
// "after"; none of these ends the reading, and the loaded text grows to twelve bytes because the
// two lone breaks each gain a byte.
void EditorTest::fileReadingAndWriting() {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.txt");
    WriteFile(in, std::string("a\rb\nc\r\n\0d\x1A", 10) + "after");
    TEditor editor;
    std::string error;
    QVERIFY(editor.LoadFromFile(in.toStdString(), &error));
    QCOMPARE(editor.GetText(), std::string("a\r\nb\r\nc\r\n\0d\x1A", 12) + "after");
    const QString out = dir.filePath("out.txt");
    QVERIFY(editor.SaveToFile(out.toStdString(), &error));
    std::ifstream back(out.toStdString(), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    // Each line is written back with the break it had.
    QCOMPARE(written, std::string("a\rb\nc\r\n\0d\x1A", 10) + "after");
}

// Four file forms times four break styles, with and without a final break, give 32 rows; the
// "mixed" style puts an LF after the first line and CR LF after the later ones.
void EditorTest::fileFormRoundTrip_data() {
    QTest::addColumn<std::string>("file");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<TLineBreakStyle>("style");
    struct Form {
        const char* name;
        TextEncoding encoding;
        bool bom;
        std::string firstLine;
    };
    const Form forms[] = {
        {"CP932", TextEncoding::Cp932, false, "\x82\xA0{$title}"},
        {"UTF-8", TextEncoding::Utf8, false, "\xE3\x81\x82{$title}"},
        {"UTF-8 BOM", TextEncoding::Utf8, true, "\xE3\x81\x82{$title}"},
        {"UTF-8 BOM ASCII", TextEncoding::Utf8, true, "{$title}"},
    };
    struct Breaks {
        const char* name;
        const char* first;
        const char* second;
        TLineBreakStyle style;
    };
    const Breaks breaks[] = {{"CR LF", "\r\n", "\r\n", TLineBreakStyle::lbCrLf},
                             {"LF", "\n", "\n", TLineBreakStyle::lbLf},
                             {"CR", "\r", "\r", TLineBreakStyle::lbCr},
                             {"mixed", "\n", "\r\n", TLineBreakStyle::lbMixed}};
    for (const Form& form : forms) {
        for (const Breaks& b : breaks) {
            for (const bool finalBreak : {false, true}) {
                // kUtf8Bom is turned into std::string so that the BOM can start the file that is
                // built up.
                std::string file = form.bom ? std::string(kUtf8Bom) : std::string();
                // The middle line is built with an explicit length of 3 so that its NUL byte stays
                // in the file.
                file += form.firstLine + b.first + std::string("b\0\x1A", 3) + b.second + "c";
                if (finalBreak) file += b.second;
                QTest::addRow("%s, %s%s", form.name, b.name, finalBreak ? ", final break" : "")
                    << file << form.encoding << form.bom << b.style;
            }
        }
    }
}

// Loading must recognise the encoding, the byte order mark and the break style of the row; saving
// and FileBytes must then reproduce the file byte for byte, final break included.
void EditorTest::fileFormRoundTrip() {
    QFETCH(std::string, file);
    QFETCH(TextEncoding, encoding);
    QFETCH(bool, bom);
    QFETCH(TLineBreakStyle, style);
    QTemporaryDir dir;
    const std::string in = dir.filePath("in.html").toStdString();
    const std::string out = dir.filePath("out.html").toStdString();
    WriteFile(QString::fromStdString(in), file);
    TEditor editor;
    std::string error;
    QVERIFY(editor.LoadFromFile(in, &error));
    QCOMPARE(editor.Encoding(), encoding);
    QCOMPARE(editor.Bom(), bom);
    QCOMPARE(editor.LineBreakStyle(), style);
    // The editor's text has CR LF breaks and no byte order mark.
    QCOMPARE(editor.GetText(), WithCrLf(bom ? file.substr(kUtf8Bom.size()) : file));
    QVERIFY(editor.SaveToFile(out, &error));
    std::ifstream back(out, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    QCOMPARE(written, file);
    QCOMPARE(editor.FileBytes(), file);
}

// The same file read twice with the encoding forced: the UTF-8 BOM followed by a UTF-8 line and a
// CP932 line.
void EditorTest::reopenInTheOtherEncoding() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("page.html").toStdString();
    const std::string file = std::string(kUtf8Bom) + "\xE3\x81\x82\n\x82\xA0\n";
    WriteFile(QString::fromStdString(path), file);
    TEditor editor;
    // Read as CP932, the byte order mark is part of the text and written back as such.
    QVERIFY(editor.LoadFromFile(path, TextEncoding::Cp932));
    QCOMPARE(editor.Encoding(), TextEncoding::Cp932);
    QVERIFY(!editor.Bom());
    QCOMPARE(editor.GetText(), WithCrLf(file));
    // As CP932 the BOM bytes are ordinary text, so FileBytes still equals the file even though
    // Bom() is false.
    QCOMPARE(editor.FileBytes(), file);
    // Read as UTF-8 again: the mark is taken off; the CP932 bytes stay as they are.
    QVERIFY(editor.LoadFromFile(path, TextEncoding::Utf8));
    QVERIFY(editor.Bom());
    QCOMPARE(editor.GetText(), std::string("\xE3\x81\x82\r\n\x82\xA0\r\n"));
    QCOMPARE(editor.FileBytes(), file);
    // A file that cannot be read leaves the editor empty and without a mark.
    std::string error;
    // A failed load after a good one must report an error, clear the text and drop the earlier BOM
    // flag.
    QVERIFY(!editor.LoadFromFile(dir.filePath("missing.html").toStdString(), TextEncoding::Utf8, &error));
    QVERIFY(!error.empty());
    QVERIFY(!editor.Bom());
    QCOMPARE(editor.GetText(), std::string());
}

// The form of before is UTF-8 with a BOM, and its lines end with LF, CR LF and LF; handed to an
// editor whose text has the same number of lines, each line takes the break of the same line in
// before.
void EditorTest::textFormHandsOver() {
    TEditor before;
    TEditor after;
    QTemporaryDir dir;
    const std::string path = dir.filePath("in.html").toStdString();
    WriteFile(QString::fromStdString(path), std::string(kUtf8Bom) + "<p>{$a}</p>\n{$b}\r\nend\n");
    QVERIFY(before.LoadFromFile(path));
    // The rewrite's result, as the window puts it into the other editor: CR LF breaks.
    after.ReplaceText(std::string("<p>x</p>\r\ny\r\nend\r\n"));
    after.SetTextForm(before.TextForm());
    QCOMPARE(after.Encoding(), TextEncoding::Utf8);
    QVERIFY(after.Bom());
    QCOMPARE(after.FileBytes(), std::string(kUtf8Bom) + "<p>x</p>\ny\r\nend\n");
    // Another line count: every line takes the dominant break.
    after.ReplaceText(std::string("1\r\n2\r\n3\r\n4\r\n5"));
    after.SetTextForm(before.TextForm());
    QCOMPARE(after.FileBytes(), std::string(kUtf8Bom) + "1\n2\n3\n4\n5");
    QCOMPARE(after.LineBreakStyle(), TLineBreakStyle::lbLf);
    // The form changes neither the text nor its undo steps.
    QCOMPARE(after.GetText(), std::string("1\r\n2\r\n3\r\n4\r\n5"));
    // SetText clears the undo steps (see modifiedFlag), so this shows that SetTextForm does not
    // clear them.
    QVERIFY(after.CanUndo());
}

void EditorTest::newLinesTakeTheDominantBreak() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("in.txt").toStdString();
    // Two LF breaks against one CR LF make LF the break for new lines, while the style as a whole
    // is mixed.
    WriteFile(QString::fromStdString(path), "a\nb\nc\r\n");
    TEditor editor;
    editor.resize(400, 200);
    QVERIFY(editor.LoadFromFile(path));
    QCOMPARE(editor.NewLineBreak(), LineBreak::Lf);
    QCOMPARE(editor.LineBreakStyle(), TLineBreakStyle::lbMixed);
    editor.SetCaretPosition(1);
    QTest::keyClick(&editor, Qt::Key_Return);
    QApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
    editor.Paste();
    // Inside the editor every break is CR LF; only FileBytes shows that the three new breaks were
    // written as LF while the line "c" kept its CR LF.
    QCOMPARE(editor.GetText(), std::string("a\r\nx\r\ny\r\nb\r\nc\r\n"));
    QCOMPARE(editor.FileBytes(), std::string("a\nx\ny\nb\nc\r\n"));
    // A new text starts with CR LF.
    editor.SetText({});
    QTest::keyClicks(&editor, "p");
    QTest::keyClick(&editor, Qt::Key_Return);
    QCOMPARE(editor.FileBytes(), std::string("p\r\n"));
}

void EditorTest::utf8CaretAndColumns() {
    TEditor editor;
    editor.resize(600, 200);
    // ColumnWidth is 0 until the window exists (see columnWidthNeedsWindow), so caret geometry is
    // measured only after HandleNeeded.
    editor.HandleNeeded();
    editor.SetEncoding(TextEncoding::Utf8);
    // "a", "あ", a stray byte, "ｱ" (half-width), "b".
    editor.SetText(std::string("a\xE3\x81\x82\xFF\xEF\xBD\xB1") + "b");
    // Character starts of the UTF-8 text: "a" at 0, the three bytes of "あ" at 1, the stray byte at
    // 4 as one step, "ｱ" at 5, "b" at 8 and the end at 9.
    const std::vector<std::size_t> starts{0, 1, 4, 5, 8, 9};
    std::vector<std::size_t> visited{editor.CaretPosition()};
    for (std::size_t i = 1; i < starts.size(); ++i) {
        editor.MoveCaret(TCaretMove::Right);
        visited.push_back(editor.CaretPosition());
    }
    QCOMPARE(visited, starts);
    // Each character stands where the same character stands in CP932.
    TEditor cp932;
    cp932.resize(600, 200);
    cp932.HandleNeeded();
    cp932.SetText(std::string("a\x82\xA0\x80\xB1") + "b");
    // The CP932 text holds a character at the same column as each UTF-8 one, so both editors must
    // draw the six starts at the same x.
    const std::vector<std::size_t> cp932Starts{0, 1, 3, 4, 5, 6};
    for (std::size_t i = 0; i < starts.size(); ++i)
        QCOMPARE(editor.CaretRect(starts[i]).x(), cp932.CaretRect(cp932Starts[i]).x());
    QVERIFY(editor.CaretRect(4).x() > editor.CaretRect(1).x());
    // A position inside a character is its start; a click on it finds it.
    editor.SetCaretPosition(3);
    // Position 3 falls inside the bytes 1 to 3 of "あ" and is moved back to 1.
    QCOMPARE(editor.CaretPosition(), std::size_t{1});
    QCOMPARE(editor.PositionAt(editor.CaretRect(4).center()), std::size_t{4});
    // Word moves take a run of multi-byte characters as one word.
    editor.SetText("ab\xE3\x81\x82\xE3\x81\x84 cd");
    editor.MoveCaret(TCaretMove::WordRight);
    QCOMPARE(editor.CaretPosition(), std::size_t{2});
    editor.MoveCaret(TCaretMove::WordRight);
    QCOMPARE(editor.CaretPosition(), std::size_t{9});
    editor.MoveCaret(TCaretMove::WordLeft);
    QCOMPARE(editor.CaretPosition(), std::size_t{2});
}

void EditorTest::utf8PlaceholderColoured() {
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.resize(400, 300);
    const std::string text = "\xE3\x81\x82{$title}";  // "あ{$title}" in UTF-8
    const QColor red(0xFF, 0x00, 0x00);
    // Read as CP932, the "{" is taken for the trail byte of 0x82: no tag.
    editor.SetText(text);
    // Painting is what colours the visible lines, so the formats are read only after grab().
    editor.grab();
    QVERIFY(FormatAt(editor, 0, 3).foreground().color() != red);
    editor.SetEncoding(TextEncoding::Utf8);
    editor.grab();
    QCOMPARE(FormatAt(editor, 0, 3).foreground().color(), red);
    QCOMPARE(FormatAt(editor, 0, 3).fontWeight(), int(QFont::Bold));
    QVERIFY(FormatAt(editor, 0, 0).foreground().color() != red);
    // Position 5 lies inside the placeholder, which begins at byte 3 right after the three bytes
    // of "あ".
    editor.SetCaretPosition(5);
    const TEditorToken token = editor.TokenAtCaret();
    QCOMPARE(token.Kind, HtmlTokenKind::Placeholder);
    QCOMPARE(token.Text, std::string("{$title}"));
    QCOMPARE(token.Start, 3);
    // A long line is coloured through its own index the same way.
    std::string line;
    while (line.size() < TEditor::kLongLineBytes) line += text;
    editor.SetText(line);
    editor.grab();
    const auto formats = editor.LineFormats(0, 0, 200);
    bool placeholderAt3 = false;
    for (const QTextLayout::FormatRange& r : formats)
        if (3 >= r.start && 3 < r.start + r.length) placeholderAt3 = r.format.foreground().color() == red;
    QVERIFY(placeholderAt3);
}

void EditorTest::utf8TypingAndClipboard() {
    TEditor editor;
    editor.SetEncoding(TextEncoding::Utf8);
    editor.SetText("ab");
    editor.SetCaretPosition(1);
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
    QApplication::sendEvent(&editor, &typed);  // é: no CP932 character, and no question asked
    QInputMethodEvent commit;
    // The commit string holds the UTF-8 bytes of "日" followed by a four-byte emoji; both must land
    // in the text as these same bytes.
    commit.setCommitString(QString::fromUtf8("\xE6\x97\xA5\xF0\x9F\x98\x80"));  // 日 and an emoji
    QApplication::sendEvent(&editor, &commit);
    QCOMPARE(editor.GetText(), std::string("a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80") + "b");
    // Text from outside the program is put in as UTF-8.
    QApplication::clipboard()->setText(QString::fromUtf8("\xE6\x9C\xAC"));
    editor.MoveCaret(TCaretMove::TextEnd);
    editor.Paste();
    QVERIFY(editor.GetText().ends_with("b\xE6\x9C\xAC"));
    // Copied from a CP932 editor, a text comes in as its characters; a stray byte of a UTF-8 editor
    // goes to another UTF-8 editor as it is.
    TEditor cp932;
    cp932.SetText("\x93\xFA\x96\x7B");  // 日本
    cp932.SelectAll();
    cp932.Copy();
    editor.SetText({});
    editor.Paste();
    // The clipboard holds the characters "日本", so the UTF-8 editor receives their UTF-8 bytes, not
    // the CP932 ones.
    QCOMPARE(editor.GetText(), std::string("\xE6\x97\xA5\xE6\x9C\xAC"));
    editor.SetText("x\xFFy");
    editor.SelectAll();
    editor.Copy();
    TEditor other;
    other.SetEncoding(TextEncoding::Utf8);
    other.Paste();
    // "\xFF" is no UTF-8 character; the test expects it to reach the other UTF-8 editor as the
    // same single byte.
    QCOMPARE(other.GetText(), std::string("x\xFFy"));
    // Back in a CP932 editor, the characters again.
    cp932.SetText({});
    QApplication::clipboard()->setText(QString::fromUtf8("\xE6\x97\xA5"));
    cp932.Paste();
    QCOMPARE(cp932.GetText(), std::string("\x93\xFA"));
}

// The text is a three-byte UTF-8 character, CR LF and a CP932 double-byte code; it must survive
// both switches of encoding unchanged.
void EditorTest::encodingChangeKeepsTheBytes() {
    TEditor editor;
    const std::string text = "\xE3\x81\x82\r\n\x82\xA0";
    editor.SetText(text);
    editor.SetCaretPosition(2);  // inside "\x81\x82" read as CP932
    editor.InsertText("z");
    // The insert and undo leave one redo step and an unmodified text; the switch to UTF-8 must
    // keep both, since it changes only the reading, not the bytes.
    editor.Undo();
    QVERIFY(!editor.Modified());
    editor.SetEncoding(TextEncoding::Utf8);
    QCOMPARE(editor.GetText(), text);
    QVERIFY(!editor.Modified());
    QVERIFY(editor.CanRedo());
    // The caret stands on a character start of the new reading.
    editor.SetCaretPosition(2);
    // Under UTF-8, position 2 is inside the three bytes 0 to 2 and is moved to 0.
    QCOMPARE(editor.CaretPosition(), std::size_t{0});
    editor.SetEncoding(TextEncoding::Cp932);
    QCOMPARE(editor.GetText(), text);
}

void EditorTest::savingReportsFailure() {
    QTemporaryDir dir;
    TEditor editor;
    editor.SetText("x");
    std::string error;
    // The folder "missing" does not exist, so the save must fail and give a message.
    QVERIFY(!editor.SaveToFile(dir.filePath("missing/out.txt").toStdString(), &error));
    QVERIFY(!error.empty());
    QVERIFY(!editor.LoadFromFile(dir.filePath("missing.txt").toStdString(), &error));
    // The failed load empties the text even though "x" was set before.
    QCOMPARE(editor.GetText(), std::string());
}

void EditorTest::fontIsJapaneseMonospace() {
    TEditor editor;
    const QFontInfo info(editor.font());
    // The font check accepts the named family or any family whose name contains "Gothic" or its
    // Japanese form; the family found is printed if it fails.
    QVERIFY2(info.family() == "IPAGothic" || info.family().contains("Gothic") ||
                 info.family().contains("ゴシック"),
             qPrintable(info.family()));
    QCOMPARE(editor.font().pixelSize(), 13);
    const QFontMetricsF metrics(editor.font());
    // The font must draw a full-width character exactly two half-width columns wide, which column
    // arithmetic elsewhere relies on.
    QCOMPARE(metrics.horizontalAdvance(QString::fromUtf8("あ")),
             2 * metrics.horizontalAdvance(QStringLiteral("a")));
    // A tab stop is eight half-width columns.
    QCOMPARE(editor.TabStopDistance(), 8 * metrics.horizontalAdvance(QStringLiteral("a")));
}

void EditorTest::fountainColours_data() {
    QTest::addColumn<HtmlTokenKind>("kind");
    // An invalid QColor in a row means the format must have no foreground property at all.
    QTest::addColumn<QColor>("colour");  // invalid: uncoloured
    QTest::addColumn<bool>("bold");
    QTest::newRow("reserved word") << HtmlTokenKind::Reserved << QColor(0xFF, 0x00, 0xFF) << true;
    QTest::newRow("character reference") << HtmlTokenKind::CharRef << QColor(0xFF, 0x00, 0xFF) << false;
    QTest::newRow("mail address") << HtmlTokenKind::Mail << QColor(0x00, 0x80, 0x80) << false;
    QTest::newRow("quoted string") << HtmlTokenKind::String << QColor() << false;
    QTest::newRow("attribute") << HtmlTokenKind::Attribute << QColor(0x00, 0x80, 0x00) << true;
    QTest::newRow("attribute value") << HtmlTokenKind::AttributeValue << QColor(0x00, 0xFF, 0x00) << true;
    QTest::newRow("tag bracket") << HtmlTokenKind::TagBracket << QColor(0x80, 0x00, 0x80) << true;
    QTest::newRow("element") << HtmlTokenKind::Element << QColor(0x80, 0x80, 0x00) << true;
    QTest::newRow("web address") << HtmlTokenKind::Url << QColor(0x00, 0x00, 0xFF) << false;
    QTest::newRow("comment") << HtmlTokenKind::Comment << QColor(0xFF, 0x00, 0x00) << false;
    QTest::newRow("placeholder") << HtmlTokenKind::Placeholder << QColor(0xFF, 0x00, 0x00) << true;
    QTest::newRow("text") << HtmlTokenKind::Text << QColor() << false;
}

void EditorTest::fountainColours() {
    QFETCH(HtmlTokenKind, kind);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);
    const QTextCharFormat format = THTMLFountain().Format(kind);
    QCOMPARE(format.hasProperty(QTextFormat::ForegroundBrush), colour.isValid());
    if (colour.isValid()) QCOMPARE(format.foreground().color(), colour);
    QCOMPARE(format.fontWeight() == QFont::Bold, bold);
    // No token kind sets a background.
    QVERIFY(!format.hasProperty(QTextFormat::BackgroundBrush));
}

void EditorTest::colouringFollowsBracketPairsAcrossLines() {
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.resize(400, 300);
    // Lines are "a<!-- x", "<b>", "-->c {$N", "ame} <i>" and an empty last line; the comment and
    // the placeholder each run over a break, so each line's colouring depends on the state left by
    // the line above.
    editor.SetText("a<!-- x\r\n<b>\r\n-->c {$N\r\name} <i>\r\n");
    editor.grab();  // paints, which colours the visible blocks
    const QColor red(0xFF, 0x00, 0x00);
    // FormatAt gives a default format where no range covers the column, and its brush colour reads
    // as black.
    QCOMPARE(FormatAt(editor, 0, 0).foreground().color(), QColor(Qt::black));  // "a": uncoloured
    QVERIFY(!FormatAt(editor, 0, 0).hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(FormatAt(editor, 0, 1).foreground().color(), red);
    QCOMPARE(FormatAt(editor, 1, 1).foreground().color(), red);  // "<b>" inside the comment
    QCOMPARE(FormatAt(editor, 2, 2).foreground().color(), red);
    QVERIFY(!FormatAt(editor, 2, 3).hasProperty(QTextFormat::ForegroundBrush));  // "c"
    QCOMPARE(FormatAt(editor, 2, 5).foreground().color(), red);
    QCOMPARE(FormatAt(editor, 2, 5).fontWeight(), int(QFont::Bold));
    // Column 2 of "ame} <i>" is "e", still inside the placeholder "{$N" began on the line above.
    QCOMPARE(FormatAt(editor, 3, 2).foreground().color(), red);                       // "me}" of "{$Name}"
    QCOMPARE(FormatAt(editor, 3, 6).foreground().color(), QColor(0x80, 0x80, 0x00));  // the element "i"
}

void EditorTest::colouringFollowsEdits() {
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.resize(400, 300);
    editor.SetText("x\r\n<b>\r\n");
    editor.grab();
    QCOMPARE(FormatAt(editor, 1, 1).foreground().color(), QColor(0x80, 0x80, 0x00));
    editor.SetCaretPosition(0);
    editor.InsertText("<!--");  // opens a comment over the following line
    editor.grab();
    QCOMPARE(FormatAt(editor, 1, 1).foreground().color(), QColor(0xFF, 0x00, 0x00));
    editor.SetFountain(nullptr);
    editor.grab();
    // With no fountain, the line carries no formats at all.
    QVERIFY(FormatsOf(editor, 1).isEmpty());
}

void EditorTest::tokenAtCaret_data() {
    // Positions are byte offsets: a double-byte character takes two, a line break (CR LF) two.
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<HtmlTokenKind>("kind");
    QTest::addColumn<std::string>("token");
    QTest::addColumn<int>("start");
    // "go " takes bytes 0 to 2, so the address starts at 3 and caret 8 lies inside it.
    QTest::newRow("web address") << Sjis("go http://a.jp/x now") << 8 << HtmlTokenKind::Url
                                 << Sjis("http://a.jp/x") << 3;
    QTest::newRow("web address in a tag")
        << Sjis("<a href=\"https://b.jp/\">") << 12 << HtmlTokenKind::Url << Sjis("https://b.jp/") << 9;
    // Two double-byte characters take bytes 0 to 3 and a space byte 4, so the address starts at 5.
    QTest::newRow("mail address") << Sjis("\x88\xB6\x90\xE6 a@b.co.jp") << 7 << HtmlTokenKind::Mail
                                  << Sjis("a@b.co.jp") << 5;
    QTest::newRow("ordinary word") << Sjis("one two") << 5 << HtmlTokenKind::Text << Sjis("two") << 4;
    QTest::newRow("Japanese run") << Sjis("x \x93\xFA\x96\x7B") << 4 << HtmlTokenKind::Text
                                  << Sjis("\x93\xFA\x96\x7B") << 2;
    QTest::newRow("second line, after a comment")
        << Sjis("<!--\r\nhttp://c.jp -->") << 8 << HtmlTokenKind::Comment << Sjis("http://c.jp -->") << 6;
    std::string longLine;
    // Each piece is six bytes: a double-byte character, a space and "<b>"; 1000 pieces make 6000
    // bytes.
    for (int i = 0; i < 1000; ++i) longLine += "\x93\xFA <b>";
    QTest::newRow("far along a long line")
        << longLine + "mail:a@b.co.jp \x93\xFA" << 6006 << HtmlTokenKind::Mail << Sjis("a@b.co.jp") << 6005;
}

void EditorTest::tokenAtCaret() {
    QFETCH(std::string, text);
    QFETCH(int, caret);
    QFETCH(HtmlTokenKind, kind);
    QFETCH(std::string, token);
    QFETCH(int, start);
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.SetText(text);
    editor.SetCaretPosition(static_cast<std::size_t>(caret));
    const TEditorToken found = editor.TokenAtCaret();
    QCOMPARE(found.Kind, kind);
    QCOMPARE(found.Text, token);
    QCOMPARE(found.Start, start);
    // The two single-value getters must agree with the kind and text of TokenAtCaret.
    QCOMPARE(editor.TokenKindAtCaret(), kind);
    QCOMPARE(editor.TokenStringAtCaret(), token);
}

void EditorTest::selectTokenAtCaret() {
    // No fountain is set here, yet the web address is still found as one token.
    TEditor editor;
    editor.SetText("one http://x.jp two");
    // "one " is four bytes, so caret 7 lies inside the address that starts at 4.
    editor.SetCaretPosition(7);
    editor.SelectTokenAtCaret();
    QCOMPARE(editor.SelectedText(), std::string("http://x.jp"));
}

void EditorTest::lineNumberClickSelectsRow() {
    TEditor editor;
    editor.resize(300, 200);
    editor.SetText("first\r\nsecond\r\nthird");
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const std::size_t second = editor.LineStart(1);
    const int y = editor.CaretRect(second).center().y();
    // The viewport starts TextAreaLeft pixels right of the contents (see textAreaLeft), so
    // stepping back TextAreaLeft - 2 pixels lands two pixels into the bar beside the text, at the
    // height of the second line.
    const QPoint inEditor =
        editor.viewport()->mapTo(&editor, QPoint(0, y)) - QPoint(editor.TextAreaLeft() - 2, 0);
    QWidget* bar = editor.childAt(inEditor);
    // The child found must be a bar of its own, not the viewport, or the click would go to the
    // text.
    QVERIFY(bar && bar != editor.viewport());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->mapFrom(&editor, inEditor));
    QCOMPARE(editor.SelectionStart(), second);
    // A click on the bar selects the whole line, its break included, up to the start of the next
    // line.
    QCOMPARE(editor.SelectionEnd(), editor.LineStart(2));
}

void EditorTest::wrapByteIsClamped_data() {
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("kept");
    // The wrap byte is clamped to 20 to 250, and a new editor starts with 80.
    QTest::newRow("negative") << -5 << 20;
    QTest::newRow("below") << 19 << 20;
    QTest::newRow("lowest") << 20 << 20;
    QTest::newRow("inside") << 80 << 80;
    QTest::newRow("highest") << 250 << 250;
    QTest::newRow("above") << 251 << 250;
}

void EditorTest::wrapByteIsClamped() {
    QFETCH(int, set);
    QFETCH(int, kept);
    TEditor editor;
    QCOMPARE(editor.WrapByte(), 80);
    editor.SetWrapByte(set);
    QCOMPARE(editor.WrapByte(), kept);
}

void EditorTest::wordWrapUsesWrapColumn() {
    TEditor editor;
    editor.resize(800, 300);
    QVERIFY(!editor.WordWrap());
    std::string wide;
    // Each "\x82\xA0" is one double-byte character, two columns wide.
    for (int i = 0; i < 15; ++i) wide += "\x82\xA0";  // fifteen hiragana: 30 columns
    editor.SetText(std::string(50, 'a') + "\r\na" + wide);
    editor.SetWrapByte(20);
    editor.SetWordWrap(true);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.grab();
    const std::vector<std::size_t> ascii = editor.RowStarts(0);
    QCOMPARE(ascii.size(), std::size_t{3});
    // The first line, 50 columns at a wrap of 20, has rows starting at 0, 20 and 40.
    QCOMPARE(ascii[1], std::size_t{20});
    // RowStarts gives offsets within the line: the second line starts at byte 52 of the text, yet
    // its second row is reported at 19.
    const std::vector<std::size_t> mixed = editor.RowStarts(1);
    // "a" and nine wide characters (19 bytes); the tenth would be split.
    QCOMPARE(mixed[1], std::size_t{19});
}

void EditorTest::columnWidthNeedsWindow() {
    TEditor editor;
    // Without a window the column width cannot be measured and reads 0.
    QCOMPARE(editor.ColumnWidth(), 0);
    editor.HandleNeeded();
    const int plain = editor.ColumnWidth();
    QCOMPARE(plain, QFontMetrics(editor.font()).averageCharWidth());
    QVERIFY(plain > 0);
    editor.SetMarginCharacter(2);
    // SetMarginCharacter adds its pixels to every column.
    QCOMPARE(editor.ColumnWidth(), QFontMetrics(editor.font()).averageCharWidth() + 2);
}

void EditorTest::textAreaLeft() {
    TEditor editor;
    editor.SetMarginLeft(10);
    editor.SetImagebarWidth(16);
    editor.SetImagebarVisible(false);
    // The text area starts after the left margin, the image bar when it is visible and the left
    // bar when it is visible: here 10 plus the left bar.
    QCOMPARE(editor.TextAreaLeft(), 10 + editor.LeftbarWidth());
    editor.SetImagebarVisible(true);
    QCOMPARE(editor.TextAreaLeft(), 26 + editor.LeftbarWidth());
    editor.SetLeftbarVisible(false);
    QCOMPARE(editor.TextAreaLeft(), 26);
    editor.SetLeftbarVisible(true);
    // With all bars set up, the viewport itself must sit exactly at TextAreaLeft inside the
    // contents.
    QCOMPARE(editor.viewport()->geometry().left() - editor.contentsRect().left(), editor.TextAreaLeft());
}

void EditorTest::topRowIsClamped() {
    TEditor editor;
    editor.resize(300, 200);
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line\r\n";
    editor.SetText(text);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(editor.TopRow(), 0);
    editor.SetTopRow(10);
    QCOMPARE(editor.TopRow(), 10);
    QCOMPARE(editor.LineOf(editor.PositionAt(QPoint(0, 0))), std::size_t{10});
    editor.SetTopRow(-3);
    QCOMPARE(editor.TopRow(), 0);
    editor.SetTopRow(1000);
    // Values below 0 become 0, and values past the end become the scroll bar's maximum.
    QCOMPARE(editor.TopRow(), editor.verticalScrollBar()->maximum());
}

void EditorTest::wheelHandlerReplacesScrolling() {
    TEditor editor;
    editor.resize(300, 200);
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line\r\n";
    editor.SetText(text);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    int calls = 0;
    // The handler moves one row for each wheel event.
    editor.OnMouseWheel = [&](TEditor& sender, QWheelEvent& event) {
        ++calls;
        sender.SetTopRow(sender.TopRow() + (event.angleDelta().y() < 0 ? 1 : -1));
    };
    const QPoint at = editor.viewport()->rect().center();
    // An angle delta of -120 is one notch of the wheel turned down.
    QWheelEvent down(at, editor.viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.viewport(), &down);
    QCOMPARE(calls, 1);
    // Top row 1 shows that only the handler scrolled.
    QCOMPARE(editor.TopRow(), 1);
    QVERIFY(down.isAccepted());
}

void EditorTest::doubleClickHandlerSeesClickedPlace() {
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.resize(400, 200);
    editor.SetText("word http://a.jp/ end");
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    TEditorToken seen;
    editor.OnDblClick = [&](TEditor& sender) { seen = sender.TokenAtCaret(); };
    // "word " is five bytes, so byte 9 is inside the address; the handler must see the caret
    // already moved there.
    const QPoint point = editor.CaretRect(9).center();
    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(seen.Kind, HtmlTokenKind::Url);
    QCOMPARE(seen.Text, std::string("http://a.jp/"));
    // A double-click that goes to the handler leaves no word selected.
    QVERIFY(!editor.HasSelection());
}

void EditorTest::resizeHandlerRuns() {
    TEditor editor;
    int calls = 0;
    editor.OnResize = [&](TEditor& sender) {
        ++calls;
        // The handler runs after the new size is in place, so it reads 321 and not an older width.
        QCOMPARE(sender.Width(), 321);
    };
    editor.resize(321, 100);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Showing the window may deliver more than one resize, so only one or more calls is required.
    QVERIFY(calls >= 1);
}

void EditorTest::changeHandlerSeesEveryEdit() {
    TEditor editor;
    std::vector<std::string> seen;
    editor.OnChange = [&](TEditor& sender) { seen.push_back(sender.GetText()); };
    // A new text is no edit: its owner set it.
    editor.SetText("ab\nc");
    editor.ReplaceText(std::string("ab\r\nc"));
    QVERIFY(seen.empty());
    editor.SetCaretPosition(2);
    QTest::keyClick(&editor, Qt::Key_Delete);
    QTest::keyClicks(&editor, "x");
    editor.Undo();
    editor.Redo();
    editor.SelectAll();
    editor.Cut();
    editor.Redo();  // nothing to redo: no change
    // Delete at byte 2 removes the CR LF, giving "abc"; typing gives "abxc"; Undo, Redo and Cut
    // each report their result; SelectAll changes no text and the final Redo has nothing to redo,
    // so both add nothing.
    const std::vector<std::string> expected = {"abc", "abxc", "abc", "abxc", ""};
    QCOMPARE(seen, expected);
}

void EditorTest::returnKeepsIndent() {
    TEditor editor;
    editor.SetText("\t  abc");
    editor.MoveCaret(TCaretMove::TextEnd);
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, "x");
    QCOMPARE(editor.GetText(), std::string("\t  abc\r\n\t  x"));
    QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
    // Shift+Return copies the same indent of tab and two spaces as Return.
    QCOMPARE(editor.GetText(), std::string("\t  abc\r\n\t  x\r\n\t  "));
}

void EditorTest::backspaceUnindents() {
    TEditor editor;
    editor.SetText("a\r\n    b\r\n        c");
    editor.SetCaretPosition(editor.LineStart(2) + 8);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(editor.GetText(), std::string("a\r\n    b\r\n    c"));
    QTest::keyClick(&editor, Qt::Key_Backspace);
    // The second Backspace takes the remaining four spaces.
    QCOMPARE(editor.GetText(), std::string("a\r\n    b\r\nc"));
    QTest::keyClick(&editor, Qt::Key_Backspace);  // at the line's start: joins the lines as usual
    QCOMPARE(editor.GetText(), std::string("a\r\n    bc"));
    editor.Undo();
    editor.Undo();
    // Each Backspace is its own undo step: two undos bring back the line with four spaces, not
    // eight.
    QCOMPARE(editor.GetText(), std::string("a\r\n    b\r\n    c"));
}

void EditorTest::afterEditorColour() {
    TEditor editor;
    editor.SetColor(TEditor::InfoBackgroundColor());
    QCOMPARE(editor.Color(), QToolTip::palette().color(QPalette::ToolTipBase));
    // The colour set is kept as given and can also be read through the Qt property "Color".
    QCOMPARE(editor.property("Color").value<QColor>(), TEditor::InfoBackgroundColor());
}

void EditorTest::pastedSeparatorsEndLines() {
    TEditor editor;
    // Unicode line and paragraph separators in pasted text end lines just as breaks do.
    QApplication::clipboard()->setText(QString(u'a') + QChar::LineSeparator + u'b' +
                                       QChar::ParagraphSeparator + u'c');
    editor.Paste();
    QCOMPARE(editor.GetText(), std::string("a\r\nb\r\nc"));
}

void EditorTest::editingKeys_data() {
    // Positions are byte offsets; a double-byte character takes two, a line break (CR LF) two.
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<std::string>("result");
    QTest::addColumn<int>("caretAfter");
    // Builds a list of key clicks from (key, modifiers) pairs.
    auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list) {
        QTestEventList events;
        for (const auto& [key, modifiers] : list) events.addKeyClick(key, modifiers);
        return events;
    };
    // Appends typed characters to an event list built by keys.
    auto typed = [](QTestEventList events, const char* text) {
        events.addKeyClicks(QString::fromLatin1(text));
        return events;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("right steps over a double-byte character") << Sjis(
                                                                     "a\x82\xA0"
                                                                     "b")
                                                              << 1 << keys({{Qt::Key_Right, none}})
                                                              << Sjis(
                                                                     "a\x82\xA0"
                                                                     "b")
                                                              << 3;
    QTest::newRow("left from a line start goes before the line break")
        << Sjis("ab\r\ncd") << 4 << keys({{Qt::Key_Left, none}}) << Sjis("ab\r\ncd") << 2;
    QTest::newRow("backspace takes a whole double-byte character")
        << Sjis(
               "a\x82\xA0"
               "b")
        << 3 << keys({{Qt::Key_Backspace, none}}) << Sjis("ab") << 1;
    QTest::newRow("delete takes a whole double-byte character")
        << Sjis(
               "\x82\xA0"
               "b")
        << 0 << keys({{Qt::Key_Delete, none}}) << Sjis("b") << 0;
    QTest::newRow("delete at a line end joins the lines")
        << Sjis("ab\r\ncd") << 2 << keys({{Qt::Key_Delete, none}}) << Sjis("abcd") << 2;
    QTest::newRow("backspace at a line start joins the lines")
        << Sjis("ab\r\ncd") << 4 << keys({{Qt::Key_Backspace, none}}) << Sjis("abcd") << 2;
    QTest::newRow("typing replaces the selection")
        << Sjis("one two") << 4 << typed(keys({{Qt::Key_End, Qt::ShiftModifier}}), "2") << Sjis("one 2") << 5;
    QTest::newRow("shift+left selects, backspace deletes the selection")
        << Sjis("abc") << 3
        << keys({{Qt::Key_Left, Qt::ShiftModifier},
                 {Qt::Key_Left, Qt::ShiftModifier},
                 {Qt::Key_Backspace, none}})
        << Sjis("a") << 1;
    QTest::newRow("tab is typed into the text")
        << Sjis("ab") << 1 << keys({{Qt::Key_Tab, none}}) << Sjis("a\tb") << 2;
    QTest::newRow("end") << Sjis("  abc\r\nx") << 3 << keys({{Qt::Key_End, none}}) << Sjis("  abc\r\nx") << 5;
    QTest::newRow("home") << Sjis("x\r\n  abc") << 6 << keys({{Qt::Key_Home, none}}) << Sjis("x\r\n  abc")
                          << 3;
    QTest::newRow("ctrl+end") << Sjis("a\r\nb\r\nc") << 0 << keys({{Qt::Key_End, Qt::ControlModifier}})
                              << Sjis("a\r\nb\r\nc") << 7;
    QTest::newRow("ctrl+home") << Sjis("a\r\nb\r\nc") << 6 << keys({{Qt::Key_Home, Qt::ControlModifier}})
                               << Sjis("a\r\nb\r\nc") << 0;
    // Lines start at 0, 6 and 9; column 3 is kept over the one-column line "x" and comes back on
    // the third line at 9 + 3 = 12.
    QTest::newRow("down keeps the column over a short line")
        << Sjis("abcd\r\nx\r\nabcd") << 3 << keys({{Qt::Key_Down, none}, {Qt::Key_Down, none}})
        << Sjis("abcd\r\nx\r\nabcd") << 12;
    // Caret 4 is after two double-byte characters, column 4; the second line starts at byte 7, so
    // column 4 there is byte 11.
    QTest::newRow("down counts columns, not bytes")
        << Sjis("\x82\xA0\x82\xA0x\r\nabcdef") << 4 << keys({{Qt::Key_Down, none}})
        << Sjis("\x82\xA0\x82\xA0x\r\nabcdef") << 11;
    QTest::newRow("up on the first line stays on it")
        << Sjis("ab") << 1 << keys({{Qt::Key_Up, none}}) << Sjis("ab") << 1;
    QTest::newRow("ctrl+right moves by words")
        << Sjis("one two") << 0 << keys({{Qt::Key_Right, Qt::ControlModifier}}) << Sjis("one two") << 4;
    QTest::newRow("ctrl+left moves by words")
        << Sjis("one two") << 7 << keys({{Qt::Key_Left, Qt::ControlModifier}}) << Sjis("one two") << 4;
    QTest::newRow("select all and type")
        << Sjis("abc\r\ndef") << 2 << typed(keys({{Qt::Key_A, Qt::ControlModifier}}), "x") << Sjis("x") << 1;
    // The indent is one double-byte character, two bytes; after Return the caret stands past
    // "\r\n" and that indent, at byte 7.
    QTest::newRow("return keeps an ideographic-space indent") << Sjis(
                                                                     "\x81\x40"
                                                                     "a")
                                                              << 3 << keys({{Qt::Key_Return, none}})
                                                              << Sjis(
                                                                     "\x81\x40"
                                                                     "a\r\n\x81\x40")
                                                              << 7;
    // Return at byte 2 splits the indent: the old line keeps "  ", the new line gets the same two
    // spaces before the remaining "  a", and the caret ends at 2 + 2 + 2 = 6.
    QTest::newRow("return inside the indent keeps only the part before the caret")
        << Sjis("    a") << 2 << keys({{Qt::Key_Return, none}}) << Sjis("  \r\n    a") << 6;
    QTest::newRow("ctrl+z undoes the typing")
        << Sjis("ab") << 2
        << keys({{Qt::Key_X, none}, {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier}})
        << Sjis("ab") << 2;
    QTest::newRow("ctrl+y redoes") << Sjis("ab") << 2
                                   << keys({{Qt::Key_X, none},
                                            {Qt::Key_Z, Qt::ControlModifier},
                                            {Qt::Key_Y, Qt::ControlModifier}})
                                   << Sjis("abx") << 3;
    QTest::newRow("ctrl+shift+z redoes") << Sjis("ab") << 2
                                         << keys({{Qt::Key_X, none},
                                                  {Qt::Key_Z, Qt::ControlModifier},
                                                  {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}})
                                         << Sjis("abx") << 3;
}

void EditorTest::editingKeys() {
    QFETCH(std::string, text);
    QFETCH(int, caret);
    QFETCH(QTestEventList, keys);
    QFETCH(std::string, result);
    QFETCH(int, caretAfter);
    TEditor editor;
    editor.resize(400, 200);
    // SetText before the caret is placed, since a new text starts with fresh caret and undo state.
    editor.SetText(text);
    editor.SetCaretPosition(static_cast<std::size_t>(caret));
    // The events go straight to the editor widget as if typed.
    keys.simulate(&editor);
    QCOMPARE(editor.GetText(), result);
    QCOMPARE(editor.CaretPosition(), static_cast<std::size_t>(caretAfter));
}

void EditorTest::typingIsOneUndoStep() {
    TEditor editor;
    editor.SetText("x");
    editor.MoveCaret(TCaretMove::TextEnd);
    // "abc" is one step, the Return another and "d" a third.
    QTest::keyClicks(&editor, "abc");
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, "d");
    QCOMPARE(editor.GetText(), std::string("xabc\r\nd"));
    editor.Undo();
    QCOMPARE(editor.GetText(), std::string("xabc\r\n"));
    editor.Undo();
    QCOMPARE(editor.GetText(), std::string("xabc"));
    // Each undo puts the caret back where that step's typing began.
    QCOMPARE(editor.CaretPosition(), std::size_t{4});
    editor.Undo();
    QCOMPARE(editor.GetText(), std::string("x"));
    QCOMPARE(editor.CaretPosition(), std::size_t{1});
    QVERIFY(!editor.CanUndo());
    // Redo brings back the first step alone, "abc" without the Return.
    editor.Redo();
    QCOMPARE(editor.GetText(), std::string("xabc"));
}

void EditorTest::undoKeepsSixtyFourSteps() {
    TEditor editor;
    editor.SetText({});
    // kUndoLimit + 6 separate steps, six more than the limit.
    for (int i = 0; i < TEditor::kUndoLimit + 6; ++i) {
        editor.SetCaretPosition(0);  // a caret move ends a typing step
        QTest::keyClick(&editor, Qt::Key_A);
    }
    int undone = 0;
    for (; editor.CanUndo(); ++undone) editor.Undo();
    // At least kUndoLimit steps must be undoable; the letters left equal the steps that could not
    // be undone.
    QVERIFY(undone >= TEditor::kUndoLimit);
    QCOMPARE(editor.GetText(), std::string(TEditor::kUndoLimit + 6 - undone, 'a'));
}

void EditorTest::modifiedFlag() {
    TEditor editor;
    editor.SetText("a");
    QVERIFY(!editor.Modified());
    QTest::keyClicks(&editor, "b");
    QVERIFY(editor.Modified());
    editor.Undo();
    // Undoing back to the state SetText left clears Modified again, and Redo sets it.
    QVERIFY(!editor.Modified());
    editor.Redo();
    QVERIFY(editor.Modified());
    editor.SetText("c");
    QVERIFY(!editor.Modified());
    // SetText starts a fresh text: neither modified nor undoable.
    QVERIFY(!editor.CanUndo());
}

void EditorTest::copyCutAndPaste() {
    TEditor editor;
    editor.SetText("one\r\ntwo");
    editor.SetSelection(1, 6);
    editor.Copy();
    // Bytes 1 to 6 of "one\r\ntwo" are "ne\r\nt"; the clipboard receives the CR LF as it is.
    QCOMPARE(QApplication::clipboard()->text(), QString("ne\r\nt"));
    editor.Cut();
    QCOMPARE(editor.GetText(), std::string("owo"));
    // Cutting bytes 1 to 6 leaves "o" and "wo", with the caret at the cut.
    QCOMPARE(editor.CaretPosition(), std::size_t{1});
    QApplication::clipboard()->setText(QString::fromUtf8("a\rb\nc\r\n日本"));
    editor.MoveCaret(TCaretMove::TextEnd);
    editor.Paste();
    // CR, LF and CR LF from the clipboard all become CR LF, and "日本" arrives as CP932 bytes.
    QCOMPARE(editor.GetText(), std::string("owoa\r\nb\r\nc\r\n\x93\xfa\x96\x7b"));
    editor.Undo();
    // The whole paste is one undo step.
    QCOMPARE(editor.GetText(), std::string("owo"));
}

void EditorTest::inputMethodCommitsText() {
    TEditor editor;
    editor.SetText("ab");
    editor.SetCaretPosition(1);
    // The cast reaches QWidget's own inputMethodQuery, which Qt calls to learn that the widget
    // takes input method text.
    QVERIFY(static_cast<QWidget&>(editor).inputMethodQuery(Qt::ImEnabled).toBool());
    QInputMethodEvent composing(QString::fromUtf8("にほん"), {});
    QApplication::sendEvent(&editor, &composing);
    QCOMPARE(editor.GetText(), std::string("ab"));  // nothing is in the text while it is composed
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("日本"));
    QApplication::sendEvent(&editor, &commit);
    QCOMPARE(editor.GetText(), std::string("a\x93\xfa\x96\x7b"
                                           "b"));
    // The commit adds four bytes after byte 1, so the caret ends at 5.
    QCOMPARE(editor.CaretPosition(), std::size_t{5});
}

void EditorTest::mouseDragSelects() {
    TEditor editor;
    editor.resize(400, 200);
    editor.SetText("hello world\r\nsecond");
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QWidget* view = editor.viewport();
    // The press must be followed by a move with the left button held, as a real drag sends, before
    // the release.
    QTest::mousePress(view, Qt::LeftButton, {}, editor.CaretRect(0).center());
    const QPoint to = editor.CaretRect(5).center();
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    QCOMPARE(editor.SelectedText(), std::string("hello"));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, editor.CaretRect(15).center());
    // The shift-click extends from the anchor at 0 to byte 15: "hello world\r\n" is 13 bytes, then
    // "se".
    QCOMPARE(editor.SelectedText(), std::string("hello world\r\nse"));

    // Dragging past the bottom scrolls and selects on.
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "line\r\n";
    editor.SetText(lines);
    QTest::mousePress(view, Qt::LeftButton, {}, editor.CaretRect(0).center());
    // A point ten pixels below the viewport, where a held drag makes the editor scroll.
    const QPoint below(10, view->height() + 10);
    QMouseEvent past(QEvent::MouseMove, below, view->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &past);
    // The single move scrolls one row down while the selection still starts at 0.
    QCOMPARE(editor.TopRow(), 1);
    QCOMPARE(editor.SelectionStart(), std::size_t{0});
    QVERIFY(editor.LineOf(editor.SelectionEnd()) >= 5);
    QTest::mouseRelease(view, Qt::LeftButton, {}, below);
}

void EditorTest::wrapRowsFollowEdits() {
    TEditor editor;
    editor.resize(600, 300);
    // Three lines of ten columns each fit in one row at a wrap of 20.
    editor.SetText("0123456789\r\n0123456789\r\n0123456789");
    editor.SetWrapByte(20);
    editor.SetWordWrap(true);
    QCOMPARE(editor.RowCount(), 3);
    editor.SetCaretPosition(editor.LineStart(1));
    editor.InsertText(std::string(40, 'x'));  // the line is 50 columns now: three rows
    QCOMPARE(editor.RowCount(), 5);
    editor.InsertText("\r\n" + std::string(30, 'z'));  // two lines of 40 columns: two rows each
    QCOMPARE(editor.RowCount(), 6);
    editor.Undo();
    QCOMPARE(editor.RowCount(), 5);
    editor.Undo();
    QCOMPARE(editor.RowCount(), 3);
    editor.SetWordWrap(false);
    editor.InsertText(std::string(40, 'x'));
    // Without word wrap every line is one row, however long.
    QCOMPARE(editor.RowCount(), 3);
}

void EditorTest::topRowCountsDisplayRows() {
    TEditor editor;
    editor.resize(400, 200);
    std::string text;
    for (int i = 0; i < 100; ++i) text += std::string(50, 'a') + "\r\n";
    editor.SetText(text);
    editor.SetWrapByte(20);
    editor.SetWordWrap(true);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Each 50-column line makes rows at 0, 20 and 40; 100 lines plus the empty line after the last
    // break make 301.
    QCOMPARE(editor.RowCount(), 301);  // three rows a line, and the empty last line
    editor.SetTopRow(8);               // the third row of the third line
    QCOMPARE(editor.TopRow(), 8);
    QCOMPARE(editor.PositionAt(QPoint(0, 0)), editor.LineStart(2) + 40);
    // Byte 25 of the fourth line is on its second row (row 10), two rows below the top, in column 5.
    const QRect caret = editor.CaretRect(editor.LineStart(3) + 25);
    // Rows are of equal height and the top row starts at y 0, so two rows down is twice the caret
    // height.
    QCOMPARE(caret.top(), 2 * caret.height());
    QCOMPARE(caret.left(), editor.CaretRect(editor.LineStart(3) + 5).left());
}

void EditorTest::largeTextColoursOnlyWhatIsDrawn() {
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.resize(400, 300);
    std::string text;
    // 200000 lines of "<p>line</p>" with the empty line after the last break give 200001 lines.
    for (int i = 0; i < 200000; ++i) text += "<p>line</p>\r\n";
    editor.SetText(text);
    QCOMPARE(editor.LineCount(), std::size_t{200001});
    editor.grab();
    // After one paint of the top, fewer than 100 lines have a known colouring state, so the
    // colouring did not run over the whole text.
    QVERIFY2(editor.KnownStateLines() < 100, qPrintable(QString::number(editor.KnownStateLines())));
    editor.SetTopRow(150000);
    editor.grab();
    // Scrolling to row 150000 and painting computes states up to there but stops within 100 lines
    // past it.
    QVERIFY(editor.KnownStateLines() >= 150000);
    QVERIFY(editor.KnownStateLines() < 150100);
    // Column 0 of the line is "<", coloured as a tag bracket.
    QCOMPARE(FormatAt(editor, 150001, 0).foreground().color(), QColor(0x80, 0x00, 0x80));
    QCOMPARE(editor.GetText(), text);
}

void EditorTest::colouringAfterAnEditFarAbove() {
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.resize(400, 300);
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "<b>x</b>\r\n";
    editor.SetText(text);
    editor.SetTopRow(940);
    editor.grab();
    const QColor olive(0x80, 0x80, 0x00), red(0xFF, 0x00, 0x00);
    QCOMPARE(FormatAt(editor, 950, 1).foreground().color(), olive);
    editor.SetCaretPosition(0);
    editor.InsertText("<!--");  // everything after it is a comment now
    // No grab() comes before this check: asking for the line's formats already takes the edit far
    // above into account.
    QCOMPARE(FormatAt(editor, 950, 1).foreground().color(), red);
    editor.Undo();
    QCOMPARE(FormatAt(editor, 950, 1).foreground().color(), olive);
    editor.SetCaretPosition(editor.LineStart(10));
    // "x<b>x</b>" ends in the same state as before, so the colouring of the lines below can be
    // kept.
    editor.InsertText("x");  // changes no state: the states below are taken up again
    QCOMPARE(FormatAt(editor, 950, 1).foreground().color(), olive);
}

void EditorTest::moveSelection_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("to");
    QTest::addColumn<std::string>("result");
    QTest::addColumn<std::string>("selected");
    // Bytes 0 to 4, "one ", go to the end at 13 and stay selected there: "two three" followed by
    // "one ".
    QTest::newRow("forward") << Sjis("one two three") << 0 << 4 << 13 << Sjis("two threeone ")
                             << Sjis("one ");
    QTest::newRow("backward") << Sjis("one two three") << 8 << 13 << 0 << Sjis("threeone two ")
                              << Sjis("three");
    // The first line with its break, bytes 0 to 3, goes to the end at 8.
    QTest::newRow("lines to another line")
        << Sjis("a\r\nb\r\nc") << 0 << 3 << 8 << Sjis("b\r\nca\r\n") << Sjis("a\r\n");
    // The target 2 lies inside the selection 0 to 4, so the text stays as it was.
    QTest::newRow("into itself: nothing moves")
        << Sjis("one two") << 0 << 4 << 2 << Sjis("one two") << Sjis("one ");
    // "日" (bytes 0 to 2) moves behind "本-" to the end at 5.
    QTest::newRow("double-byte text")
        << Sjis("\x93\xfa\x96\x7b-") << 0 << 2 << 5 << Sjis("\x96\x7b-\x93\xfa") << Sjis("\x93\xfa");
}

void EditorTest::moveSelection() {
    QFETCH(std::string, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, to);
    QFETCH(std::string, result);
    QFETCH(std::string, selected);
    TEditor editor;
    editor.SetText(text);
    editor.SetSelection(static_cast<std::size_t>(anchor), static_cast<std::size_t>(caret));
    editor.MoveSelectionTo(static_cast<std::size_t>(to));
    QCOMPARE(editor.GetText(), result);
    QCOMPARE(editor.SelectedText(), selected);
    while (editor.CanUndo()) editor.Undo();
    QCOMPARE(editor.GetText(), text);
}

void EditorTest::dropsTextButNotFiles() {
    TEditor editor;
    editor.resize(400, 200);
    editor.SetText("one two");
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QMimeData text;
    // The dropped text ends in LF, which must arrive as CR LF.
    text.setText(QString::fromUtf8("日本\n"));
    // A drag enters before it drops.
    QDragEnterEvent enter(editor.CaretRect(4).center(), Qt::CopyAction, &text, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &enter);
    // The drag is accepted on entering, or no drop would follow.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(editor.CaretRect(4).center(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(editor.GetText(), std::string("one \x93\xfa\x96\x7b\r\ntwo"));
    // The dropped text is left selected where it landed, after "one " at byte 4.
    QCOMPARE(editor.SelectedText(), std::string("\x93\xfa\x96\x7b\r\n"));

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    // The data holds text as well as the file's address; the address alone makes the editor
    // refuse.
    file.setText("/tmp/a.txt");
    // Files are left to the window, which opens them.
    QDragEnterEvent fileEnter(editor.CaretRect(0).center(), Qt::CopyAction, &file, Qt::LeftButton,
                              Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &fileEnter);
    QVERIFY(!fileEnter.isAccepted());
    QDropEvent fileDrop(editor.CaretRect(0).center(), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &fileDrop);
    QVERIFY(!fileDrop.isAccepted());
    // Nothing was inserted by the refused drop.
    QCOMPARE(editor.GetText(), std::string("one \x93\xfa\x96\x7b\r\ntwo"));
}

namespace {

// The colour and weight of each byte of [from, to) of a line, by the formats given.
std::vector<QString> ColoursOf(const QList<QTextLayout::FormatRange>& ranges, std::size_t from,
                               std::size_t to, std::size_t shift = 0) {
    // Every byte starts as "plain"; later ranges overwrite earlier ones for the same byte.
    std::vector<QString> colours(to - from, QStringLiteral("plain"));
    for (const QTextLayout::FormatRange& r : ranges) {
        for (int b = r.start; b < r.start + r.length; ++b) {
            // shift moves whole-line offsets back to offsets within the tail, so a long line's
            // ranges compare with the short line's; bytes before shift or outside [from, to) are
            // skipped.
            const std::size_t at = static_cast<std::size_t>(b) - shift;
            if (static_cast<std::size_t>(b) < shift || at < from || at >= to) continue;
            // QColor::name() gives the colour as "#rrggbb" in lower case, and " bold" marks a bold
            // weight.
            colours[at - from] = r.format.foreground().color().name() +
                                 (r.format.fontWeight() >= QFont::Bold ? QStringLiteral(" bold") : QString());
        }
    }
    return colours;
}

// A piece of 24 columns (15 bytes) from a tab stop to a tab stop, which the colouring ends in plain
// text: a tag, a double-byte character, a tab from column 9 to 16, a placeholder and a tab.
const std::string kPiece = "<i>\x82\xA0</i>\t{$x}\t";
// Mixed text for the part of a long line under test.
const std::string kTail =
    "<a href=\"http://example.jp/x?a=1\">\x93\xfa\x96\x7b\tabc &amp; {$Name}</a><!-- note -->\t\x82\xA0x"
    " mail@example.jp <!DOCTYPE html> <b class=v>\xb1\xb2\x81\x40z</b>";

}  // namespace

void EditorTest::longLineDrawnFromTheMiddle_data() {
    QTest::addColumn<bool>("wrap");
    // The same comparison runs once without wrapping and once wrapped at 24 columns, the width of
    // kPiece.
    QTest::newRow("without word wrap") << false;
    QTest::newRow("wrapped at 24 columns") << true;
}

void EditorTest::longLineDrawnFromTheMiddle() {
    // A long line whose part after 5000 pieces (120000 columns and 70000 units: a tab stop, a row start
    // and past the first stretch the colouring takes at once) is the short line of another editor:
    // drawn from there, the part has the columns, rows and colours the short line has, and the colours
    // the whole line has.
    QFETCH(bool, wrap);
    std::string head;
    for (int i = 0; i < 5000; ++i) head += kPiece;
    // Fails if kPiece is shortened so far that the head no longer exceeds 65536 bytes: 5000 pieces
    // of 15 bytes make 75000.
    QVERIFY(head.size() > 65536);
    THTMLFountain fountain;
    TEditor whole, part;
    for (TEditor* e : {&whole, &part}) {
        e->SetFountain(&fountain);
        e->resize(500, 300);
        e->SetWrapByte(24);
        e->SetWordWrap(wrap);
    }
    // The head surrounds the tail on both sides, so the tail lies in the middle of a line of over
    // 150000 bytes.
    whole.SetText(head + kTail + head);
    part.SetText(kTail);
    const std::size_t shift = head.size();
    // Placing the caret inside the tail scrolls the whole editor to it before painting.
    whole.SetCaretPosition(shift + 10);  // shows the part
    whole.grab();

    const QRect wholeBase = whole.CaretRect(shift), partBase = part.CaretRect(0);
    // k steps by whole characters of the tail and then once more to its end, so each caret
    // position between characters is checked.
    for (std::size_t k = 0; k <= kTail.size(); k += k < kTail.size() ? CharLengthAt(kTail, k) : 1) {
        const QRect w = whole.CaretRect(shift + k), p = part.CaretRect(k);
        // Positions are compared relative to the start of the tail in each editor, both x and y.
        QVERIFY2(w.left() - wholeBase.left() == p.left() - partBase.left(), qPrintable(QString::number(k)));
        QCOMPARE(w.top() - wholeBase.top(), p.top() - partBase.top());
        if (k < kTail.size()) {
            // A click at the centre of a character's caret rectangle must find that same character
            // again.
            QCOMPARE(whole.PositionAt(w.center()), shift + k);
        }
    }

    const std::vector<std::pair<std::size_t, std::size_t>> ranges{
        {0, kTail.size()}, {9, 40}, {31, 70}, {45, 46}, {60, kTail.size()}};
    // The formats of the whole line, asked without a range, serve as the third reference.
    const QList<QTextLayout::FormatRange> reference = whole.LineFormats(0);
    for (const auto& [from, to] : ranges) {
        const std::vector<QString> drawn =
            ColoursOf(whole.LineFormats(0, shift + from, shift + to), from, to, shift);
        QCOMPARE(drawn, ColoursOf(part.LineFormats(0, from, to), from, to));
        QCOMPARE(drawn, ColoursOf(reference, from, to, shift));
    }
    // The tail must hold coloured bytes, or three all-plain lists would agree without testing
    // anything.
    QVERIFY(ColoursOf(reference, 0, kTail.size(), shift) != std::vector<QString>(kTail.size(), "plain"));
}

void EditorTest::longLineFollowsEdits() {
    // The index of a long line goes with every change: colours and columns after an edit in front.
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.resize(500, 300);
    std::string text;
    // 400 pieces make 6000 bytes, so the final "<b>x</b>" starts at end = 6000.
    for (int i = 0; i < 400; ++i) text += kPiece;
    editor.SetText(text + "<b>x</b>");
    const std::size_t end = text.size();
    editor.grab();
    // The first byte after the pieces is "<", a tag bracket, purple and bold.
    QCOMPARE(ColoursOf(editor.LineFormats(0, end, end + 3), 0, 3, end)[0], QStringLiteral("#800080 bold"));
    const int column = editor.CaretRect(end).left() - editor.CaretRect(0).left();
    editor.SetCaretPosition(0);
    // Eight bytes of eight columns are one tab width, so every tab in the pieces keeps its span
    // and the end moves by exactly eight columns.
    editor.InsertText("<!--abcd");  // everything after it is a comment now, eight columns further on
    editor.grab();
    QCOMPARE(ColoursOf(editor.LineFormats(0, end + 8, end + 11), 0, 3, end + 8)[0],
             QStringLiteral("#ff0000"));
    QCOMPARE(editor.CaretRect(end + 8).left() - editor.CaretRect(0).left(),
             column + editor.CaretRect(8).left() - editor.CaretRect(0).left());
}

void EditorTest::caretBlinkRepaintsOnlyTheCaret() {
    struct PaintRects : QObject {
        QList<QRect> Rects;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) Rects.append(static_cast<QPaintEvent*>(event)->rect());
            // The base filter returns false, so each paint still reaches the viewport after being
            // recorded.
            return QObject::eventFilter(watched, event);
        }
    } paints;
    TEditor editor;
    editor.resize(400, 200);
    // A first line three times kLongLineBytes long, so a blinking caret on it must still repaint
    // only a narrow strip.
    editor.SetText(std::string(3 * TEditor::kLongLineBytes, 'a') + "\r\nshort");
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // Past the first paints of the shown window, only the caret blinks.
    QTest::qWait(QApplication::cursorFlashTime());
    // The filter is installed only after one flash period, so the first paints of the shown window
    // are not recorded.
    editor.viewport()->installEventFilter(&paints);
    QTRY_VERIFY_WITH_TIMEOUT(paints.Rects.size() >= 2, 5000);
    // Each recorded paint must be at most eight pixels wide.
    for (const QRect& r : paints.Rects) QVERIFY2(r.width() <= 8, qPrintable(QString::number(r.width())));
}

void EditorTest::caretBeyondLineEnd_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<std::string>("result");
    QTest::addColumn<int>("caretAfter");
    QTest::addColumn<int>("beyondAfter");
    // Builds a list of key clicks from (key, modifiers) pairs.
    auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list) {
        QTestEventList events;
        for (const auto& [key, modifiers] : list) events.addKeyClick(key, modifiers);
        return events;
    };
    // Appends typed characters to an event list built by keys.
    auto typed = [](QTestEventList events, const char* text) {
        events.addKeyClicks(QString::fromLatin1(text));
        return events;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const auto right = std::pair{Qt::Key_Right, none};
    // At the end of "ab", each Right adds one column beyond the line while the position stays at
    // 2.
    QTest::newRow("right at a line end goes on beyond it")
        << std::string("ab\r\ncd") << 2 << keys({right, right}) << std::string("ab\r\ncd") << 2 << 2;
    // Typing two columns beyond fills them with two spaces first, so "x" lands at byte 4 and the
    // caret at 5.
    QTest::newRow("typing there comes after spaces")
        << std::string("ab\r\ncd") << 2 << typed(keys({right, right}), "x") << std::string("ab  x\r\ncd") << 5
        << 0;
    // One column beyond: one space, then the tab.
    QTest::newRow("a tab there too") << std::string("ab") << 2 << keys({right, {Qt::Key_Tab, none}})
                                     << std::string("ab \t") << 4 << 0;
    // Column 3 kept over the line "x": position 6 + 1 = 7 with two columns beyond.
    QTest::newRow("down keeps the column beyond a short line")
        << std::string("abcd\r\nx") << 3 << keys({{Qt::Key_Down, none}}) << std::string("abcd\r\nx") << 7
        << 2;
    // The caret is at column 4 of "abcd"; above, "x" ends at column 1, so three spaces come before
    // "y".
    QTest::newRow("up keeps it too, and typing fills the gap")
        << std::string("x\r\nabcd") << 7 << typed(keys({{Qt::Key_Up, none}}), "y")
        << std::string("x   y\r\nabcd") << 5 << 0;
    // Column 4 is two double-byte characters; the line below has one, two columns, so it ends at 7
    // + 2 = 9 with two columns beyond.
    QTest::newRow("down counts double-byte columns")
        << std::string("\x82\xA0\x82\xA0x\r\n\x82\xA0") << 4 << keys({{Qt::Key_Down, none}})
        << std::string("\x82\xA0\x82\xA0x\r\n\x82\xA0") << 9 << 2;
    QTest::newRow("left comes back through the blank")
        << std::string("ab") << 2 << keys({right, right, {Qt::Key_Left, none}}) << std::string("ab") << 2
        << 1;
    QTest::newRow("backspace there only moves back")
        << std::string("ab") << 2 << keys({right, right, {Qt::Key_Backspace, none}}) << std::string("ab") << 2
        << 1;
    // With one column beyond, Delete fills that column with a space and joins the next line there:
    // "ab cd".
    QTest::newRow("delete there brings the next line up to the caret")
        << std::string("ab\r\ncd") << 2 << keys({right, {Qt::Key_Delete, none}}) << std::string("ab cd") << 3
        << 0;
    // The break comes at the real line end, so no spaces are added.
    QTest::newRow("return there adds no spaces")
        << std::string("ab\r\ncd") << 2 << keys({right, {Qt::Key_Return, none}})
        << std::string("ab\r\n\r\ncd") << 4 << 0;
    QTest::newRow("end and home leave the blank")
        << std::string("ab") << 0 << keys({{Qt::Key_End, none}, right, {Qt::Key_Home, none}})
        << std::string("ab") << 0 << 0;
    // One Ctrl+Z after typing in the blank must take back the filled spaces and the letter
    // together.
    QTestEventList undone = typed(keys({right, right}), "x");
    undone.addKeyClick(Qt::Key_Z, Qt::ControlModifier);
    QTest::newRow("undo takes the spaces back with the typing")
        << std::string("ab") << 2 << undone << std::string("ab") << 2 << 0;
    // Shift+Home from beyond the end selects "ab", and typing replaces it without filling the
    // blank.
    QTest::newRow("typing over a selection adds no spaces")
        << std::string("ab") << 2 << typed(keys({right, {Qt::Key_Home, Qt::ShiftModifier}}), "x")
        << std::string("x") << 1 << 0;
}

void EditorTest::caretBeyondLineEnd() {
    QFETCH(std::string, text);
    QFETCH(int, caret);
    QFETCH(QTestEventList, keys);
    QFETCH(std::string, result);
    QFETCH(int, caretAfter);
    QFETCH(int, beyondAfter);
    TEditor editor;
    editor.resize(400, 200);
    editor.SetText(text);
    editor.SetCaretPosition(static_cast<std::size_t>(caret));
    keys.simulate(&editor);
    QCOMPARE(editor.GetText(), result);
    QCOMPARE(editor.CaretPosition(), static_cast<std::size_t>(caretAfter));
    // CaretBeyondEnd counts the columns past the line end where the caret stands.
    QCOMPARE(editor.CaretBeyondEnd(), static_cast<std::size_t>(beyondAfter));
}

void EditorTest::clickBeyondLineEnd() {
    TEditor editor;
    editor.resize(400, 200);
    editor.SetText("ab\r\nabcdefgh");
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Column 6 of the first line, four columns beyond its end.
    const QRect six = editor.CaretRect(editor.LineStart(1) + 6);
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {},
                      QPoint(six.left(), editor.CaretRect(0).center().y()));
    QCOMPARE(editor.CaretPosition(), std::size_t{2});
    // "ab" ends at column 2, so the click stands four columns beyond it.
    QCOMPARE(editor.CaretBeyondEnd(), std::size_t{4});
    const QRect shown = static_cast<QWidget&>(editor).inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The input method must be told the caret's place beyond the end, measured from the viewport's
    // left edge.
    QCOMPARE(shown.left() - editor.viewport()->geometry().left(), six.left());
    QTest::keyClicks(&editor, QStringLiteral("z"));
    // Typing fills the four columns with spaces first.
    QCOMPARE(editor.GetText(), std::string("ab    z\r\nabcdefgh"));
    // A click on the line itself puts the caret on its characters as before.
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, editor.CaretRect(1).center());
    QCOMPARE(editor.CaretPosition(), std::size_t{1});
    // A click on the line's own characters clears the columns beyond.
    QCOMPARE(editor.CaretBeyondEnd(), std::size_t{0});
}

// QTEST_MAIN creates the application and runs the slots; the moc file must be included because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(EditorTest)
#include "EditorTest.moc"
