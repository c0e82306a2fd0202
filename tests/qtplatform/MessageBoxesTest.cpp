// The message boxes as the user meets them: captions, symbols, buttons, the answer each key or button
// gives, and the exception box that ends a command.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <optional>
#include <stdexcept>

#include "qtplatform/MessageBoxes.h"
#include "settings/QtText.h"
#include "tests/support/Dialogs.h"
#include "tests/support/QtTestText.h"
#include "textutil/CodePage.h"
#include "textutil/Exception.h"
#include "textutil/Scramble.h"

using namespace kotobane;

// Registers the optional string type so it can serve as a QTest data column in outsideText_data.
Q_DECLARE_METATYPE(std::optional<std::string>)

namespace {

using testsupport::Ansi;
using testsupport::MessageBoxAnswerer;
using testsupport::SeenBox;
using testsupport::Text;

// Rows pick a button by these captions, where "&" marks the accelerator; other answer strings such
// as "Enter", "Escape" and "Close" stand for pressing those keys or closing the box.
const QString kYes = Text(u"はい(&Y)");
const QString kNo = Text(u"いいえ(&N)");

}  // namespace

// QTest runs these slots in declaration order, each data function feeding rows to the slot of the
// same name, with initTestCase run once before all of them.
class MessageBoxesTest : public QObject {
    Q_OBJECT
private slots:
    // The title is set first because the plain box and the exception box of a guarded command show
    // it as their caption.
    void initTestCase() { SetApplicationTitle(Ansi(u"テキスト書換ツール Kotobane")); }

    // skip, noFocused and invert are passed to ConfirmBox; shown says whether a box must appear
    // and stops gives the expected result. For example, with invert and No-focused, Enter presses
    // No, and the inversion turns that into going on.
    void confirmBoxAnswers_data() {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<bool>("noFocused");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("stops");
        QTest::newRow("Yes goes on") << false << false << false << kYes << true << false;
        QTest::newRow("No stops") << false << false << false << kNo << true << true;
        QTest::newRow("Enter takes Yes") << false << false << false << "Enter" << true << false;
        QTest::newRow("Escape stops") << false << false << false << "Escape" << true << true;
        QTest::newRow("closing stops") << false << false << false << "Close" << true << true;
        QTest::newRow("No-focused: Enter takes No") << false << true << false << "Enter" << true << true;
        QTest::newRow("No-focused: Yes goes on") << false << true << false << kYes << true << false;
        QTest::newRow("No-focused: Escape stops") << false << true << false << "Escape" << true << true;
        QTest::newRow("invert: Yes stops") << false << false << true << kYes << true << true;
        QTest::newRow("invert: No goes on") << false << false << true << kNo << true << false;
        QTest::newRow("invert: closing goes on") << false << false << true << "Close" << true << false;
        QTest::newRow("invert and No-focused: Enter goes on")
            << false << true << true << "Enter" << true << false;
        QTest::newRow("skip: no box, goes on") << true << false << false << kNo << false << false;
        QTest::newRow("skip wins over invert") << true << false << true << kYes << false << false;
        QTest::newRow("skip wins over No-focused") << true << true << true << kYes << false << false;
    }
    void confirmBoxAnswers() {
        QFETCH(bool, skip);
        QFETCH(bool, noFocused);
        QFETCH(bool, invert);
        QFETCH(QString, answer);
        QFETCH(bool, shown);
        QFETCH(bool, stops);
        // The answerer records each box shown while it lives and answers it with the given key or
        // button.
        auto answerer = MessageBoxAnswerer::Always(answer);
        const Confirmation confirmation = ConfirmBox(Ansi(u"書換を開始します"), skip, noFocused, invert);
        QCOMPARE(confirmation, stops ? Confirmation::Stop : Confirmation::GoOn);
        // A skipped box is never shown and goes on, whatever invert and noFocused say.
        QCOMPARE(answerer.Boxes().size(), shown ? 1 : 0);
    }

    // With only the text given, ConfirmBox shows the 確認 caption, a question icon, and Yes then No,
    // with Yes as the default.
    void confirmBoxLooks() {
        auto answerer = MessageBoxAnswerer::Always(kYes);
        ConfirmBox(Ansi(u"書換を開始します"));
        QCOMPARE(answerer.Boxes().size(), 1);
        const SeenBox& box = answerer.Boxes()[0];
        QCOMPARE(box.caption, Text(u"確認"));
        QCOMPARE(box.text, Text(u"書換を開始します"));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QStringList({kYes, kNo}));
        QCOMPARE(box.defaultButton, kYes);
    }

    void confirmBoxDefaultNoFocusesNo() {
        // Enter gives No here because No is both the focused and the default button.
        auto answerer = MessageBoxAnswerer::Always("Enter");
        QCOMPARE(ConfirmBoxDefaultNo(Ansi(u"上書きしますか")), BoxAnswer::No);
        QCOMPARE(answerer.Boxes()[0].focusedButton, kNo);
        QCOMPARE(answerer.Boxes()[0].defaultButton, kNo);
    }

    // This box has no Cancel button, so Escape answers No.
    void confirmBoxDefaultNoAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("expected");
        QTest::newRow("Yes") << kYes << static_cast<int>(BoxAnswer::Yes);
        QTest::newRow("No") << kNo << static_cast<int>(BoxAnswer::No);
        QTest::newRow("Escape") << "Escape" << static_cast<int>(BoxAnswer::No);
    }
    void confirmBoxDefaultNoAnswers() {
        QFETCH(QString, answer);
        QFETCH(int, expected);
        auto answerer = MessageBoxAnswerer::Always(answer);
        QCOMPARE(static_cast<int>(ConfirmBoxDefaultNo(Ansi(u"確認します"))), expected);
    }

    // With three buttons, Enter takes the default Yes, while Escape and closing the box both give
    // Cancel.
    void confirmBoxYesNoCancelAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("expected");
        QTest::newRow("Yes") << kYes << static_cast<int>(BoxAnswer::Yes);
        QTest::newRow("No") << kNo << static_cast<int>(BoxAnswer::No);
        QTest::newRow("Cancel") << Text(u"キャンセル") << static_cast<int>(BoxAnswer::Cancel);
        QTest::newRow("Enter takes Yes") << "Enter" << static_cast<int>(BoxAnswer::Yes);
        QTest::newRow("Escape") << "Escape" << static_cast<int>(BoxAnswer::Cancel);
        QTest::newRow("close button") << "Close" << static_cast<int>(BoxAnswer::Cancel);
    }
    void confirmBoxYesNoCancelAnswers() {
        QFETCH(QString, answer);
        QFETCH(int, expected);
        auto answerer = MessageBoxAnswerer::Always(answer);
        QCOMPARE(static_cast<int>(ConfirmBoxYesNoCancel(Ansi(u"保存しますか？"))), expected);
        const SeenBox& box = answerer.Boxes()[0];
        QCOMPARE(box.caption, Text(u"確認"));
        QCOMPARE(box.text, Text(u"保存しますか？"));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons.size(), 3);
        QCOMPARE(box.defaultButton, kYes);
    }

    // ErrorBox returns false after showing its box. With the second argument true it returns true
    // and shows nothing, which is why the count stays 1.
    void errorBoxLooksAndReturnsQuiet() {
        auto answerer = MessageBoxAnswerer::Always("Enter");
        QCOMPARE(ErrorBox(Ansi(u"ファイルを開けません")), false);
        QCOMPARE(answerer.Boxes().size(), 1);
        const SeenBox& box = answerer.Boxes()[0];
        QCOMPARE(box.caption, Text(u"エラー"));
        QCOMPARE(box.text, Text(u"ファイルを開けません"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList({"OK"}));

        QCOMPARE(ErrorBox(Ansi(u"黙って"), true), true);
        QCOMPARE(answerer.Boxes().size(), 1);
    }

    // The frame centre must lie within 2 pixels, measured as Manhattan length, of the centre of
    // the primary screen's available area, which leaves room for rounding.
    void boxesOpenInTheMiddleOfTheScreen() {
        auto answerer = MessageBoxAnswerer::Always("Enter");
        ErrorBox(Ansi(u"中央"));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint offset = answerer.Boxes()[0].frame.center() - screen.center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QString("off by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    // The plain box takes the application title set in initTestCase as its caption and has no
    // icon.
    void plainBoxHasTheTitleAndNoSymbol() {
        auto answerer = MessageBoxAnswerer::Always("OK");
        ShowPlainBox(Ansi(u"このツールについて"));
        const SeenBox& box = answerer.Boxes()[0];
        QCOMPARE(box.caption, Text(u"テキスト書換ツール Kotobane"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QStringList({"OK"}));
    }

    // Kind 0 throws the program's Exception holding the message as CP932 bytes, and kind 1 throws
    // a std::runtime_error. Either way the box text must equal the original QString, so the CP932
    // message has to be decoded back.
    void guardedCommandShowsItsException_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("the program's Exception, CP932 message")
            << 0 << Text(u"インデックスがリストの範囲を超えています");
        QTest::newRow("a standard exception") << 1 << QString("disk full");
    }
    void guardedCommandShowsItsException() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        auto answerer = MessageBoxAnswerer::Always("OK");
        bool after = false;
        // RunGuarded catches what the command throws and shows it in a critical box captioned with
        // the application title.
        RunGuarded([&] {
            if (kind == 0) throw Exception(Cp932FromQString(message));
            throw std::runtime_error(message.toStdString());
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(answerer.Boxes().size(), 1);
        QCOMPARE(answerer.Boxes()[0].caption, Text(u"テキスト書換ツール Kotobane"));
        QCOMPARE(answerer.Boxes()[0].icon, QMessageBox::Critical);
        QCOMPARE(answerer.Boxes()[0].text, message);
    }

    // Text from outside that CP932 cannot hold whole: the box names what would be lost; only Yes takes
    // the rest.
    void outsideText_data() {
        // The result is nullopt where the text is refused. named lists the characters the box must
        // name, each written as the character, two spaces and its code point.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<std::optional<std::string>>("result");
        QTest::addColumn<QStringList>("named");
        // The emoji and the euro sign are not in CP932, while the half-width katakana are. So Yes
        // yields the text without those two characters, and the last row shows that losing
        // everything gives an empty string, which is distinct from nullopt.
        const QString mixed = Text(u"価格😀€ｶﾀｶﾅ");
        const QStringList lost{Text(u"😀  (U+1F600)"), Text(u"€  (U+20AC)")};
        QTest::newRow("all of it fits: no box")
            << Text(u"価格ｶﾀｶﾅ") << QString("OK") << std::optional(Ansi(u"価格ｶﾀｶﾅ")) << QStringList();
        QTest::newRow("Yes goes on without them")
            << mixed << kYes << std::optional(Ansi(u"価格ｶﾀｶﾅ")) << lost;
        QTest::newRow("No") << mixed << kNo << std::optional<std::string>() << lost;
        QTest::newRow("Enter takes No") << mixed << QString("Enter") << std::optional<std::string>() << lost;
        QTest::newRow("Escape") << mixed << QString("Escape") << std::optional<std::string>() << lost;
        QTest::newRow("the close button")
            << mixed << QString("Close") << std::optional<std::string>() << lost;
        QTest::newRow("nothing but lost characters")
            << Text(u"😀") << kYes << std::optional(std::string()) << QStringList{Text(u"😀  (U+1F600)")};
    }
    void outsideText() {
        QFETCH(QString, text);
        QFETCH(QString, answer);
        QFETCH(std::optional<std::string>, result);
        QFETCH(QStringList, named);
        auto answerer = MessageBoxAnswerer::Always(answer);
        QCOMPARE(AcceptOutsideText(text), result);
        // When nothing would be lost, no box is shown. Otherwise the box defaults to No and must
        // mention Shift-JIS.
        if (named.isEmpty()) {
            QVERIFY(answerer.Boxes().isEmpty());
            return;
        }
        QCOMPARE(answerer.Boxes().size(), 1);
        const SeenBox& box = answerer.Boxes()[0];
        QCOMPARE(box.caption, Text(u"確認"));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QStringList({kYes, kNo}));
        QCOMPARE(box.defaultButton, kNo);
        for (const QString& character : named) QVERIFY2(box.text.contains(character), qPrintable(box.text));
        QVERIFY(box.text.contains(Text(u"Shift-JIS")));
    }

    void outsideTextNamesTenCharactersAndCountsTheRest() {
        auto answerer = MessageBoxAnswerer::Always(kNo);
        QString text;
        // Cp932FromOutsideText reports all 14 lost characters. The box names the first ten, so
        // lost[9] appears and lost[10] does not, and it counts the rest: 14 − 10 = 4 appears as
        // "ほか 4 文字".
        for (char16_t c = 0xAC00; c < 0xAC00 + 14; ++c) text += QChar(c);  // Hangul: none in CP932
        QStringList lost;
        Cp932FromOutsideText(text, &lost);
        QCOMPARE(lost.size(), 14);
        AcceptOutsideText(text);
        QCOMPARE(answerer.Boxes().size(), 1);
        const QString& shown = answerer.Boxes()[0].text;
        QVERIFY(shown.contains(lost[9]));
        QVERIFY(!shown.contains(lost[10]));
        QVERIFY2(shown.contains(Text(u"ほか %1 文字").arg(lost.size() - 10)), qPrintable(shown));
    }

    void scrambleErrorBox() {
        auto answerer = MessageBoxAnswerer::Always("OK");
        // This routes scramble errors to an error box; this ScrambleValue call fails, returns an
        // empty string and shows one box. The hook is reset to nullptr afterwards so that later
        // scramble errors show no box.
        InstallScrambleErrorBox();
        QCOMPARE(ScrambleValue("secret", "too short", smEncode), std::string());
        SetScrambleErrorHook(nullptr);
        QCOMPARE(answerer.Boxes().size(), 1);
        const SeenBox& box = answerer.Boxes()[0];
        QCOMPARE(box.text, QString("ZTPasswordError!!!"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList({"OK"}));
    }

    // A command that throws nothing runs exactly once and shows no box.
    void guardedCommandThatSucceedsShowsNothing() {
        auto answerer = MessageBoxAnswerer::Always("OK");
        int runs = 0;
        RunGuarded([&] { ++runs; });
        QCOMPARE(runs, 1);
        QVERIFY(answerer.Boxes().isEmpty());
    }
};

QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxesTest.moc"
