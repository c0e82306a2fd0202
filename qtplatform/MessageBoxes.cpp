/*
 * Builds and runs the program's modal message boxes on QMessageBox, with CP932 message bytes
 * turned into QString at the box. Every box is set up by Prepare and shown by Run, which returns
 * the button that closed it. Run also hands the box to the hook from SetMessageBoxHook through a
 * zero-delay timer, so the hook runs inside the box's own modal loop. The application title and
 * the hook are function-local statics shared by every call. AcceptOutsideText and the public
 * confirmation and exception boxes are built on the Ask and ShowOkBox helpers.
 */
#include "qtplatform/MessageBoxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <exception>

#include "settings/QtText.h"
#include "textutil/Exception.h"
#include "textutil/Scramble.h"

namespace kotobane {

namespace {

// A function-local static exists at its first use, whatever the order of static initialisation; it
// stays empty until SetApplicationTitle is called.
std::string& TitleStore() {
    static std::string title;
    return title;
}

// An empty std::function means no hook is installed, and Run then only executes the box.
MessageBoxHook& HookStore() {
    static MessageBoxHook hook;
    return hook;
}

// A box without a parent window, so that it opens in the middle of the screen.
void Prepare(QMessageBox& box, const QString& caption, QMessageBox::Icon icon, const QString& message) {
    box.setWindowTitle(caption);
    box.setIcon(icon);
    box.setText(message);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
}

// Shows the box and waits until it is closed; returns the button that closed it, if any.
QAbstractButton* Run(QMessageBox& box) {
    // The hook is copied into the lambda, so replacing it while the box is open does not affect
    // this box; the zero-delay timer fires only once exec's event loop runs, and it belongs to the
    // box, so it is dropped if the box goes first.
    if (const MessageBoxHook& hook = HookStore()) {
        QTimer::singleShot(0, &box, [&box, hook] { hook(box); });
    }
    box.exec();
    // Callers compare the result with their own buttons, and anything else, including a null
    // pointer, is treated as Cancel.
    return box.clickedButton();
}

void ShowOkBox(const QString& caption, QMessageBox::Icon icon, std::string_view message) {
    QMessageBox box;
    Prepare(box, caption, icon, QStringFromCp932(message));
    // One OK button is both the default and the escape button, so Enter and Escape end the box in
    // the same way.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    Run(box);
}

BoxAnswer Ask(const QString& message, bool noFocused) {
    QMessageBox box;
    Prepare(box, QStringFromUnicode(u"確認"), QMessageBox::Question, message);
    QPushButton* yes = box.addButton(QStringFromUnicode(u"はい(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringFromUnicode(u"いいえ(&N)"), QMessageBox::NoRole);
    // No is the escape button, so Escape answers No here rather than Cancel.
    box.setEscapeButton(no);
    // With noFocused, No takes Enter and also starts with the focus; otherwise Yes takes Enter.
    if (noFocused) {
        box.setDefaultButton(no);
        no->setFocus();
    } else {
        box.setDefaultButton(yes);
    }
    QAbstractButton* clicked = Run(box);
    if (clicked == yes) return BoxAnswer::Yes;
    if (clicked == no) return BoxAnswer::No;
    return BoxAnswer::Cancel;
}

}  // namespace

void SetApplicationTitle(std::string_view title) {
    TitleStore().assign(title);
}

const std::string& ApplicationTitle() {
    return TitleStore();
}

bool ErrorBox(std::string_view message, bool quiet) {
    if (!quiet) ShowOkBox(QStringFromUnicode(u"エラー"), QMessageBox::Critical, message);
    // The result is the quiet flag itself, whether or not a box was shown.
    return quiet;
}

Confirmation ConfirmBox(std::string_view message, bool skip, bool noFocused, bool invert) {
    if (skip) return Confirmation::GoOn;
    // Both branches end in Ask; ConfirmBoxDefaultNo only puts No on Enter.
    const BoxAnswer answer = noFocused ? ConfirmBoxDefaultNo(message) : Ask(QStringFromCp932(message), false);
    // For example, Yes without invert gives true != false, so GoOn; Yes with invert gives true !=
    // true, so Stop; No with invert gives false != true, so GoOn.
    return (answer == BoxAnswer::Yes) != invert ? Confirmation::GoOn : Confirmation::Stop;
}

BoxAnswer ConfirmBoxDefaultNo(std::string_view message) {
    return Ask(QStringFromCp932(message), true);
}

BoxAnswer ConfirmBoxYesNoCancel(std::string_view message) {
    QMessageBox box;
    Prepare(box, QStringFromUnicode(u"確認"), QMessageBox::Question, QStringFromCp932(message));
    QPushButton* yes = box.addButton(QStringFromUnicode(u"はい(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringFromUnicode(u"いいえ(&N)"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringFromUnicode(u"キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    QAbstractButton* clicked = Run(box);
    if (clicked == yes) return BoxAnswer::Yes;
    if (clicked == no) return BoxAnswer::No;
    return BoxAnswer::Cancel;
}

std::optional<std::string> AcceptOutsideText(const QString& text) {
    QStringList lost;
    // The bytes leave out every character CP932 cannot hold, and those characters go into lost; an
    // empty list means the whole text converted and no box appears.
    std::string bytes = Cp932FromOutsideText(text, &lost);
    if (lost.isEmpty()) return bytes;
    // The characters themselves, and their code points, since some of them show nothing.
    constexpr qsizetype kListed = 10;
    QString message = QStringFromUnicode(u"次の文字は Shift-JIS で表せないため、取り込めません。\r\n\r\n");
    // At most kListed characters are listed; with 13 lost characters, ten are listed and one more
    // line counts the other 3.
    for (qsizetype i = 0; i < std::min(lost.size(), kListed); ++i) {
        const QString& c = lost[i];
        message += QStringLiteral("    ") + c + QStringLiteral("  (");
        QStringList codes;
        for (const uint code : c.toUcs4())
            codes << QStringLiteral("U+%1").arg(code, 4, 16, QChar(u'0')).toUpper();
        message += codes.join(u' ');
        message += QStringLiteral(")\r\n");
    }
    if (lost.size() > kListed)
        message += QStringFromUnicode(u"    ほか %1 文字\r\n").arg(lost.size() - kListed);
    message += QStringFromUnicode(u"\r\nこれらの文字を除いて続けますか？\r\n（「いいえ」で取り消します）");
    // No is the default here, and any answer but Yes gives nothing.
    if (Ask(message, true) != BoxAnswer::Yes) return std::nullopt;
    return bytes;
}

void InstallScrambleErrorBox() {
    // The error box is never quiet here, so the scrambler's message is always shown.
    SetScrambleErrorHook([](const std::string& message) { ErrorBox(message); });
}

void ShowPlainBox(std::string_view message) {
    ShowOkBox(QStringFromCp932(ApplicationTitle()), QMessageBox::NoIcon, message);
}

void ShowExceptionBox(std::string_view message) {
    ShowOkBox(QStringFromCp932(ApplicationTitle()), QMessageBox::Critical, message);
}

void ShowCurrentException() noexcept {
    try {
        try {
            // A bare throw rethrows the exception being handled, so this must run inside a catch
            // block; the outer try keeps the noexcept promise when showing the box itself throws.
            throw;
        } catch (const Exception& e) {
            ShowExceptionBox(e.Message());
        } catch (const std::exception& e) {
            // what() is read as local 8-bit text and turned into CP932, since the box takes CP932
            // bytes.
            ShowExceptionBox(Cp932FromQString(QString::fromLocal8Bit(e.what())));
        }
    } catch (const std::exception&) {
        // The box itself failed (out of memory): nothing more can be shown; the command has ended all
        // the same.
    }
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    // The old hook is moved out before the new one goes in and is returned, so a test can put it
    // back afterwards.
    MessageBoxHook previous = std::move(HookStore());
    HookStore() = std::move(hook);
    return previous;
}

}  // namespace kotobane
