/*
 * Qt Test suite for the editor helpers in ZTUtility. It checks the wrap-column rule, which is
 * worked from width, left margin, column width, the vertical scroll bar and the wrap mark, and
 * which the editor then clamps to 20..250. It checks that set-up reaches editors on every form but
 * none inside a TFrame, giving each a wrap column and double-click, resize and wheel handlers. It
 * checks which token under a double click is handed to the URL opener, and how that address is
 * encoded or filtered. It checks the wheel handler's one-row steps and the page-control reset.
 * OpenerSpy swaps the global opener for a recorder, and ShownEditor builds a shown window and runs
 * set-up, so that real events reach the handlers.
 */
#include <QMainWindow>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <vector>

#include "editor/ZTUtility.h"
#include "qtplatform/Editor.h"
#include "qtplatform/Frame.h"
#include "textutil/CodePage.h"

using namespace kotobane;

// Registered so that QFETCH can carry these types in data rows.
Q_DECLARE_METATYPE(TScrollStyle)
Q_DECLARE_METATYPE(HtmlTokenKind)
Q_DECLARE_METATYPE(std::string)

namespace {

// A tab widget of three pages showing its last one.
QTabWidget* PagesOnLast(QWidget* parent) {
    // The tab widget takes ownership of each page widget, so editors can be parented to a page.
    // Ending on index 2 makes a reset to 0 visible.
    auto* pages = new QTabWidget(parent);
    for (int i = 0; i < 3; ++i) pages->addTab(new QWidget, QString::number(i));
    pages->setCurrentIndex(2);
    return pages;
}

// A hundred CRLF lines make the text taller than the window, so the top row has room to move both
// ways.
std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line\r\n";
    return text;
}

// Records what the handlers hand to the desktop, and puts the desktop's opener back afterwards.
class OpenerSpy {
public:
    // SetUrlOpener returns the opener it replaces; the destructor puts it back, so one test's
    // recorder never outlives that test. Since the lambda captures this, no handler may run after
    // the spy is gone.
    OpenerSpy() : FPrevious(SetUrlOpener([this](const QString& address) { Opened.push_back(address); })) {}
    ~OpenerSpy() { SetUrlOpener(std::move(FPrevious)); }
    std::vector<QString> Opened;

private:
    TUrlOpener FPrevious;
};

// An editor on a shown window of its own, with its set-up handlers.
struct ShownEditor {
    QWidget form;
    TEditor* editor;
    TZTUtility utility;

    // The layout passes form resizes on to the editor. Set-up runs after show because an editor
    // without a window has column width 0 and keeps its default wrap of 80, as
    // wrapColumnNeedsColumnWidth shows.
    explicit ShownEditor(std::string_view text) {
        auto* layout = new QVBoxLayout(&form);
        editor = new TEditor(&form);
        layout->addWidget(editor);
        form.resize(400, 200);
        editor->SetText(text);
        form.show();
        utility.SetupEditors();
    }
};

}  // namespace

class ZTUtilityTest : public QObject {
    Q_OBJECT
private slots:
    void wrapColumnRule_data();
    void wrapColumnRule();
    void wrapColumnNeedsColumnWidth();
    void setupReachesEveryFormButNotFrames();
    void setupWithoutUtilitySetsOnlyWrapColumn();
    void setupAppliesTheRuleToTheEditor();
    void resizeRecomputesWrapColumn();
    void resizeWithoutWindowLeavesEditor();
    void addressToOpen_data();
    void addressToOpen();
    void doubleClick_data();
    void doubleClick();
    void doubleClickWithTheMouse();
    void wheel_data();
    void wheel();
    void wheelLeavesEventAsItCame();
    void resetPageControls();
};

void ZTUtilityTest::wrapColumnRule_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("column");
    QTest::addColumn<TScrollStyle>("bars");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("kept");
    constexpr auto both = TScrollStyle::ssBoth;
    // (551 - 60 - 7 div 2 - 17) div 7 - 3
    QTest::newRow("both bars and the wrap mark") << 551 << 60 << 7 << both << true << 64 << 64;
    // Only the vertical bar takes width from the text area, so leaving out the horizontal one
    // changes nothing.
    QTest::newRow("vertical bar only") << 551 << 60 << 7 << TScrollStyle::ssVertical << true << 64 << 64;
    // Without the vertical bar the 17 is not subtracted: (551 - 60 - 3) div 7 = 69, and 69 - 3 =
    // 66.
    QTest::newRow("horizontal bar only") << 551 << 60 << 7 << TScrollStyle::ssHorizontal << true << 66 << 66;
    QTest::newRow("no bars") << 551 << 60 << 7 << TScrollStyle::ssNone << true << 66 << 66;
    // A hidden wrap mark takes 1 instead of 3: (551 - 60 - 3 - 17) div 7 = 67, and 67 - 1 = 66.
    QTest::newRow("wrap mark hidden") << 551 << 60 << 7 << both << false << 66 << 66;
    // 9 div 2 = 4, so (551 - 60 - 4 - 17) div 9 = 52, and 52 - 3 = 49.
    QTest::newRow("odd column width halves down") << 551 << 60 << 9 << both << true << 49 << 49;
    // -40 div 7 is -5, not -6: the division truncates toward zero.
    QTest::newRow("narrower than its margins") << 40 << 60 << 7 << both << true << -8 << 20;
    // (0 - 80) div 7 = -11 and, with no mark, -11 - 1 = -12; the editor keeps 20.
    QTest::newRow("no width at all") << 0 << 60 << 7 << both << false << -12 << 20;
    // (241 - 80) div 7 = 23, and 23 - 3 = 20 exactly; one pixel less gives 160 div 7 = 22, so 19,
    // which the editor raises to 20.
    QTest::newRow("at the lower limit") << 241 << 60 << 7 << both << true << 20 << 20;
    QTest::newRow("just below the lower limit") << 240 << 60 << 7 << both << true << 19 << 20;
    // (4000 - 80) div 7 = 560, and 560 - 3 = 557, which the editor lowers to 250.
    QTest::newRow("very wide") << 4000 << 60 << 7 << both << true << 557 << 250;
    QTest::newRow("at the upper limit") << 1837 << 60 << 7 << both << false << 250 << 250;
    // With no mark, (1844 - 80) div 7 = 252, and 252 - 1 = 251 is one past the limit; 1837 gives
    // 251 - 1 = 250 exactly.
    QTest::newRow("just above the upper limit") << 1844 << 60 << 7 << both << false << 251 << 250;
}

void ZTUtilityTest::wrapColumnRule() {
    QFETCH(int, width);
    QFETCH(int, left);
    QFETCH(int, column);
    QFETCH(TScrollStyle, bars);
    QFETCH(bool, mark);
    QFETCH(int, rule);
    QFETCH(int, kept);
    // The fifth field is the scroll bar extent. WrapColumnFor returns the raw value, even outside
    // 20..250, and SetWrapByte is what clamps it, as kept shows.
    const TWrapLayout layout{width, left, column, bars, 17, mark};
    QCOMPARE(WrapColumnFor(layout), std::optional<int>(rule));
    TEditor editor;
    editor.SetWrapByte(rule);
    QCOMPARE(editor.WrapByte(), kept);
}

void ZTUtilityTest::wrapColumnNeedsColumnWidth() {
    // A column width of 0 yields no value instead of a division by zero.
    QCOMPARE(WrapColumnFor(TWrapLayout{551, 60, 0, TScrollStyle::ssBoth, 17, true}), std::nullopt);
    TEditor editor;  // no window yet: column width 0
    // Without a column width ApplyWrapColumn reports failure and leaves the editor at its default
    // of 80.
    QVERIFY(!ApplyWrapColumn(editor));
    QCOMPARE(editor.WrapByte(), 80);
}

void ZTUtilityTest::setupReachesEveryFormButNotFrames() {
    // GIVEN two forms: the first with editors in a page control and a frame holding its own editor,
    // the second a plain window with one editor.
    QMainWindow first;
    auto* central = new QWidget(&first);
    auto* layout = new QVBoxLayout(central);
    QTabWidget* pages = PagesOnLast(central);
    auto* before = new TEditor(pages->widget(0));
    auto* after = new TEditor(pages->widget(1));
    auto* frame = new TFrame(central);
    auto* framed = new TEditor(frame);
    layout->addWidget(pages);
    layout->addWidget(frame);
    first.setCentralWidget(central);
    QWidget second;
    auto* other = new TEditor(&second);
    // At 3000 pixels the rule lands far above 250, so the clamp shows on this editor, as checked
    // further down.
    other->resize(3000, 100);
    bool oldHandlerRan = false;
    // A handler set before set-up, to show later that set-up replaces it instead of keeping or
    // chaining it.
    other->OnMouseWheel = [&](TEditor&, QWheelEvent&) { oldHandlerRan = true; };

    // WHEN the editors are set up
    TZTUtility utility;
    utility.SetupEditors();

    // THEN every editor of both forms has its wrap column and the handlers, the frame's has neither
    for (TEditor* editor : {before, after, other}) {
        QVERIFY(editor->ColumnWidth() > 0);
        // Each editor gets the rule on its own layout, clamped exactly as SetWrapByte clamps.
        QCOMPARE(editor->WrapByte(), std::clamp(*WrapColumnFor(WrapLayoutOf(*editor)), 20, 250));
        QVERIFY(editor->OnDblClick);
        QVERIFY(editor->OnResize);
        QVERIFY(editor->OnMouseWheel);
    }
    QCOMPARE(other->WrapByte(), 250);
    // The framed editor keeps the default 80 and gains no handler, so set-up does not descend into
    // a TFrame.
    QCOMPARE(framed->WrapByte(), 80);
    QVERIFY(!framed->OnDblClick);
    QVERIFY(!framed->OnResize);
    QVERIFY(!framed->OnMouseWheel);
    // and an earlier handler is replaced
    QWheelEvent turn({}, {}, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    other->OnMouseWheel(*other, turn);
    QVERIFY(!oldHandlerRan);
}

void ZTUtilityTest::setupWithoutUtilitySetsOnlyWrapColumn() {
    QWidget form;
    auto* editor = new TEditor(&form);
    editor->resize(3000, 100);
    // With no utility object, set-up still sets the wrap column (3000 pixels gives 250) but
    // attaches none of the three handlers.
    TZTUtility::SetupEditors(nullptr);
    QCOMPARE(editor->WrapByte(), 250);
    QVERIFY(!editor->OnDblClick);
    QVERIFY(!editor->OnResize);
    QVERIFY(!editor->OnMouseWheel);
}

void ZTUtilityTest::setupAppliesTheRuleToTheEditor() {
    // The rule read off a real editor: its width, bars, column width and the style's scroll bar.
    QWidget form;
    auto* editor = new TEditor(&form);
    editor->SetMarginLeft(10);
    editor->resize(600, 100);
    TZTUtility().SetupEditors();
    const int column = editor->ColumnWidth();
    const int bar = editor->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, editor);
    QVERIFY(column > 0);
    QVERIFY(bar > 0);
    // The data rows' formula, with the text-area left in place of the margin and the style's bar
    // extent in place of 17. Keeping the expected value strictly inside 20..250 makes sure the
    // clamp cannot hide a wrong result.
    const int expected = (600 - editor->TextAreaLeft() - column / 2 - bar) / column - 3;
    QVERIFY(expected > 20 && expected < 250);
    QCOMPARE(editor->WrapByte(), expected);

    editor->SetWrapMarkVisible(false);
    editor->SetScrollBars(TScrollStyle::ssHorizontal);
    // Calling the resize handler directly recomputes the column from the new settings: no bar is
    // subtracted, and 1 is taken off instead of 3.
    TZTUtility::EditorResize(*editor);
    QCOMPARE(editor->WrapByte(), (600 - editor->TextAreaLeft() - column / 2) / column - 1);
}

void ZTUtilityTest::resizeRecomputesWrapColumn() {
    ShownEditor shown("text");
    QVERIFY(QTest::qWaitForWindowExposed(&shown.form));
    TEditor& editor = *shown.editor;
    // Resizing the form goes through the layout to the editor's resize handler, so the column
    // follows the new width without a direct call.
    shown.form.resize(300, 200);
    const int narrow = editor.WrapByte();
    shown.form.resize(900, 200);
    QVERIFY(editor.WrapByte() > narrow);
    QCOMPARE(editor.WrapByte(), std::clamp(*WrapColumnFor(WrapLayoutOf(editor)), 20, 250));
}

void ZTUtilityTest::resizeWithoutWindowLeavesEditor() {
    TEditor editor;
    editor.resize(551, 100);
    // An editor that was never shown keeps 80, and the handler must not create its window handle
    // as a side effect.
    TZTUtility::EditorResize(editor);
    QCOMPARE(editor.WrapByte(), 80);
    QVERIFY(!editor.HandleAllocated());
}

void ZTUtilityTest::addressToOpen_data() {
    QTest::addColumn<HtmlTokenKind>("kind");
    QTest::addColumn<std::string>("token");
    QTest::addColumn<QString>("opened");  // empty: nothing is opened
    using K = HtmlTokenKind;
    // A web address goes out unchanged, query and fragment included.
    QTest::newRow("web address") << K::Url << std::string("http://www.example.com/a/b.html?x=1&y=2#top")
                                 << "http://www.example.com/a/b.html?x=1&y=2#top";
    QTest::newRow("secure web address")
        << K::Url << std::string("https://example.jp/") << "https://example.jp/";
    QTest::newRow("ftp address") << K::Url << std::string("ftp://ftp.example.jp/pub/")
                                 << "ftp://ftp.example.jp/pub/";
    // The address is handed over exactly as it is written: no letter case or escape is changed.
    QTest::newRow("upper-case scheme and host")
        << K::Url << std::string("HTTP://Example.JP/Index.html") << "HTTP://Example.JP/Index.html";
    QTest::newRow("escapes stay as written")
        << K::Url << std::string("http://example.jp/%7euser/a%2Fb?q=%e3%81%82")
        << "http://example.jp/%7euser/a%2Fb?q=%e3%81%82";
    QTest::newRow("upper-case mailto")
        << K::Url << std::string("MAILTO:Taro@Example.JP") << "MAILTO:Taro@Example.JP";
    // What may not stand in an address is percent-encoded (non-ASCII as UTF-8), nothing else.
    QTest::newRow("blank, quote and brackets") << K::Url << std::string("http://example.jp/a b\"<{|}>^`\\")
                                               << "http://example.jp/a%20b%22%3C%7B%7C%7D%3E%5E%60%5C";
    // A percent sign not followed by two hex digits becomes %25, so "%/", "%zz" and a trailing
    // "%4" each gain one.
    QTest::newRow("percent without escape")
        << K::Url << std::string("http://example.jp/100%/%zz%4") << "http://example.jp/100%25/%25zz%254";
    // The four double-byte input bytes are converted to UTF-8 first, which comes out as six
    // percent-encoded bytes.
    QTest::newRow("double-byte characters") << K::Url << std::string("http://example.jp/\x93\xfa\x96\x7b")
                                            << "http://example.jp/%E6%97%A5%E6%9C%AC";
    // A mailto query keeps only the fields that write a mail: no field may attach a local file.
    QTest::newRow("mailto attach") << K::Url << std::string("mailto:a@example.jp?attach=/etc/passwd")
                                   << "mailto:a@example.jp";
    // Field names are compared without regard to letter case, and the fields kept stay in their
    // order.
    QTest::newRow("mailto attachment among fields")
        << K::Url << std::string("mailto:a@example.jp?subject=Hi&ATTACHMENT=%2Fetc%2Fpasswd&body=x")
        << "mailto:a@example.jp?subject=Hi&body=x";
    // A semicolon separates fields like an ampersand, and the separators of the fields kept stay
    // as written.
    QTest::newRow("mailto attach after a semicolon")
        << K::Url << std::string("mailto:a@example.jp?subject=a;Attach=/etc/passwd;cc=b@example.jp")
        << "mailto:a@example.jp?subject=a;cc=b@example.jp";
    // Everything after the hash is dropped, while the hash itself stays.
    QTest::newRow("mailto attach behind a hash")
        << K::Url << std::string("mailto:a@example.jp?subject=a#&attach=~/.ssh/id_rsa")
        << "mailto:a@example.jp?subject=a#";
    // Names are unescaped before they are compared, so %61ttach is dropped, while %53ubject is
    // kept in its escaped form.
    QTest::newRow("mailto field name escaped")
        << K::Url << std::string("mailto:a@example.jp?%61ttach=/etc/passwd&%53ubject=x")
        << "mailto:a@example.jp?%53ubject=x";
    // Unknown fields such as x-file are dropped; In-Reply-To, to and bcc stay.
    QTest::newRow("mailto unknown fields")
        << K::Url
        << std::string(
               "mailto:a@example.jp?x-file=/tmp/a&In-Reply-To=%3Cm@x%3E&to=b@example.jp&bcc=c@example.jp")
        << "mailto:a@example.jp?In-Reply-To=%3Cm@x%3E&to=b@example.jp&bcc=c@example.jp";
    // Only a mailto query is filtered, so the same field in a web address stays.
    QTest::newRow("web address keeps its query")
        << K::Url << std::string("https://example.jp/?attach=/etc/passwd")
        << "https://example.jp/?attach=/etc/passwd";
    QTest::newRow("scheme alone") << K::Url << std::string("http://") << QString();
    QTest::newRow("mail address written as a web address")
        << K::Url << std::string("mailto:taro@example.jp") << "mailto:taro@example.jp";
    // A bare mail address gets "mailto:" put before it.
    QTest::newRow("mail address") << K::Mail << std::string("taro.yamada@example.co.jp")
                                  << "mailto:taro.yamada@example.co.jp";
    // Local file addresses, scripts, plain paths and drive paths open nothing.
    QTest::newRow("local file") << K::Url << std::string("file:///etc/passwd") << QString();
    QTest::newRow("script") << K::Url << std::string("javascript:alert(1)") << QString();
    QTest::newRow("path") << K::Url << std::string("/usr/bin/xterm") << QString();
    QTest::newRow("drive path") << K::Url << std::string("C:\\Windows\\system32\\calc.exe") << QString();
    // A control or delete character rejects the whole address instead of being encoded.
    QTest::newRow("control character") << K::Url << std::string("http://example.jp/\n--x") << QString();
    QTest::newRow("delete character") << K::Url << std::string("http://example.jp/\x7f") << QString();
    QTest::newRow("control character in a mail address")
        << K::Mail << std::string("a\r@example.jp") << QString();
    QTest::newRow("empty") << K::Url << std::string() << QString();
    // A token of the plain text kind opens nothing, even when it reads like an address.
    QTest::newRow("ordinary word") << K::Text << std::string("http://example.jp/") << QString();
}

void ZTUtilityTest::addressToOpen() {
    QFETCH(HtmlTokenKind, kind);
    QFETCH(std::string, token);
    QFETCH(QString, opened);
    const std::optional<QString> address = AddressToOpen(kind, token);
    if (opened.isEmpty()) {
        QVERIFY(!address);
    } else {
        QVERIFY(address);
        QCOMPARE(*address, opened);
    }
}

void ZTUtilityTest::doubleClick_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("opened");  // empty: nothing is opened
    QTest::addColumn<std::string>("selected");
    // Byte 10 falls inside the address, which starts at byte 4.
    QTest::newRow("web address opens as it is") << std::string("see http://www.example.com/index.html now")
                                                << 10 << "http://www.example.com/index.html" << std::string();
    QTest::newRow("mail address opens behind mailto")
        << std::string("mail taro@example.co.jp please") << 7 << "mailto:taro@example.co.jp" << std::string();
    // The caret sits inside the quoted value; the quotes are not part of what opens.
    QTest::newRow("address in an attribute") << std::string("<a href=\"https://example.jp/?q=1\">") << 15
                                             << "https://example.jp/?q=1" << std::string();
    QTest::newRow("mail address with a query drops the attachment")
        << std::string("mailto:a@example.jp?attach=/etc/passwd") << 3 << "mailto:a@example.jp"
        << std::string();
    QTest::newRow("upper-case address opens as written")
        << std::string("go HTTP://Example.JP/A now") << 5 << "HTTP://Example.JP/A" << std::string();
    // A refused address opens nothing, and it is not selected as a word either.
    QTest::newRow("local file address opens nothing")
        << std::string("file:///etc/passwd") << 3 << QString() << std::string();
    // Byte 5 falls inside "two", so the word around the caret is selected.
    QTest::newRow("word is selected") << std::string("one two three") << 5 << QString() << std::string("two");
    // The caret between the first two double-byte characters: byte 6.
    QTest::newRow("double-byte run is selected") << std::string("abc \x93\xfa\x96\x7b\x8c\xea def") << 6
                                                 << QString() << std::string("\x93\xfa\x96\x7b\x8c\xea");
}

void ZTUtilityTest::doubleClick() {
    QFETCH(std::string, text);
    QFETCH(int, caret);
    QFETCH(QString, opened);
    QFETCH(std::string, selected);
    OpenerSpy spy;
    TEditor editor;
    editor.SetText(text);
    editor.SetCaretPosition(static_cast<std::size_t>(caret));
    // Either one address goes to the opener or the word at the caret is selected, never both.
    TZTUtility::EditorDblClick(editor);
    if (opened.isEmpty()) {
        QVERIFY(spy.Opened.empty());
    } else {
        QCOMPARE(spy.Opened.size(), std::size_t{1});
        QCOMPARE(spy.Opened[0], opened);
    }
    if (selected.empty()) {
        // An address, opened or not, leaves the editor as it was.
        QVERIFY(!editor.HasSelection());
        QCOMPARE(editor.CaretPosition(), static_cast<std::size_t>(caret));
    } else {
        QCOMPARE(editor.SelectedText(), selected);
    }
    // A double click never changes the text.
    QCOMPARE(editor.GetText(), text);
}

void ZTUtilityTest::doubleClickWithTheMouse() {
    OpenerSpy spy;
    ShownEditor shown("word http://a.example.jp/x end");
    QVERIFY(QTest::qWaitForWindowExposed(&shown.form));
    TEditor& editor = *shown.editor;
    // The click lands on the character at byte 10, inside the address that starts at byte 5, so a
    // real mouse event reaches the installed handler.
    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, editor.CaretRect(10).center());
    QCOMPARE(spy.Opened.size(), std::size_t{1});
    QCOMPARE(spy.Opened[0], QStringLiteral("http://a.example.jp/x"));

    spy.Opened.clear();
    // Byte 2 lies inside "word", which is selected instead of opened.
    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, editor.CaretRect(2).center());
    QVERIFY(spy.Opened.empty());
    QCOMPARE(editor.SelectedText(), std::string("word"));
}

void ZTUtilityTest::wheel_data() {
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    // Each event moves exactly one row whatever its size: a negative delta moves down, a positive
    // one moves up.
    QTest::newRow("one notch toward the user") << 5 << -120 << 6;
    QTest::newRow("small step toward the user") << 5 << -1 << 6;
    QTest::newRow("many notches toward the user") << 5 << -960 << 6;
    QTest::newRow("one notch away") << 5 << 120 << 4;
    QTest::newRow("many notches away") << 5 << 960 << 4;
    // A zero delta counts as away from the user, and row 0 is the floor.
    QTest::newRow("no delta scrolls up") << 5 << 0 << 4;
    QTest::newRow("first row stays") << 0 << 120 << 0;
    QTest::newRow("from the first row down") << 0 << -120 << 1;
}

void ZTUtilityTest::wheel() {
    QFETCH(int, top);
    QFETCH(int, delta);
    QFETCH(int, expected);
    ShownEditor shown(Lines(100));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.form));
    TEditor& editor = *shown.editor;
    editor.SetTopRow(top);
    QCOMPARE(editor.TopRow(), top);
    const QPoint at = editor.viewport()->rect().center();
    QWheelEvent event(at, editor.viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Sent to the viewport, so the event takes the real path to the handler set up by ShownEditor.
    QApplication::sendEvent(editor.viewport(), &event);
    QCOMPARE(editor.TopRow(), expected);
}

void ZTUtilityTest::wheelLeavesEventAsItCame() {
    ShownEditor shown(Lines(100));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.form));
    TEditor& editor = *shown.editor;
    for (const bool accepted : {true, false}) {
        // Every field of the event is set to a value other than its default, so any change by the
        // handler would show.
        QWheelEvent event(QPointF(3, 4), QPointF(30, 40), QPoint(0, -7), QPoint(0, -240), Qt::LeftButton,
                          Qt::ShiftModifier, Qt::ScrollUpdate, true);
        event.setAccepted(accepted);
        const int before = editor.TopRow();
        // Called directly for an already accepted event and for a rejected one: the handler moves
        // one row down, even for -240, and leaves the acceptance and all fields as they came.
        editor.OnMouseWheel(editor, event);
        QCOMPARE(editor.TopRow(), before + 1);
        QCOMPARE(event.isAccepted(), accepted);
        QCOMPARE(event.angleDelta(), QPoint(0, -240));
        QCOMPARE(event.pixelDelta(), QPoint(0, -7));
        QCOMPARE(event.position(), QPointF(3, 4));
        QCOMPARE(event.modifiers(), Qt::ShiftModifier);
        QCOMPARE(event.buttons(), Qt::LeftButton);
        QCOMPARE(event.phase(), Qt::ScrollUpdate);
        QVERIFY(event.inverted());
    }
}

void ZTUtilityTest::resetPageControls() {
    // Two forms with page controls on their last page, one nested in another's page, one in a frame.
    QMainWindow first;
    auto* central = new QWidget(&first);
    auto* layout = new QVBoxLayout(central);
    QTabWidget* outer = PagesOnLast(central);
    QTabWidget* nested = PagesOnLast(outer->widget(1));
    auto* frame = new TFrame(central);
    QTabWidget* framed = PagesOnLast(frame);
    layout->addWidget(outer);
    layout->addWidget(frame);
    first.setCentralWidget(central);
    QWidget second;
    QTabWidget* other = PagesOnLast(&second);
    // A tab widget without pages has index -1 and must stay so, not be set to 0.
    auto* empty = new QTabWidget(&second);

    ResetPageControls();

    QCOMPARE(outer->currentIndex(), 0);
    QCOMPARE(nested->currentIndex(), 0);
    QCOMPARE(other->currentIndex(), 0);
    QCOMPARE(empty->currentIndex(), -1);
    // The framed tab widget keeps its last page, so the reset, like set-up, does not reach into a
    // TFrame.
    QCOMPARE(framed->currentIndex(), 2);
}

QTEST_MAIN(ZTUtilityTest)
#include "ZTUtilityTest.moc"
