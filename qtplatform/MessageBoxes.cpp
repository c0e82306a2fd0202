#include "qtplatform/MessageBoxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <exception>

#include "qtplatform/QtText.h"
#include "textutil/Exception.h"

namespace {

std::string& TitleStore() {
    static std::string title;
    return title;
}

MessageBoxHook& HookStore() {
    static MessageBoxHook hook;
    return hook;
}

QString Text(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A box without a parent window, so that it opens in the middle of the screen.
void Prepare(QMessageBox& box, const QString& caption, QMessageBox::Icon icon, std::string_view message) {
    box.setWindowTitle(caption);
    box.setIcon(icon);
    box.setText(QStringFromCp932(message));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
}

// Shows the box and waits until it is closed; returns the button that closed it, if any.
QAbstractButton* Run(QMessageBox& box) {
    if (const MessageBoxHook& hook = HookStore()) {
        QTimer::singleShot(0, &box, [&box, hook] { hook(box); });
    }
    box.exec();
    return box.clickedButton();
}

void ShowOkBox(const QString& caption, QMessageBox::Icon icon, std::string_view message) {
    QMessageBox box;
    Prepare(box, caption, icon, message);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    Run(box);
}

BoxAnswer Ask(std::string_view message, bool noFocused) {
    QMessageBox box;
    Prepare(box, Text(u"確認"), QMessageBox::Question, message);
    QPushButton* yes = box.addButton(Text(u"はい(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(Text(u"いいえ(&N)"), QMessageBox::NoRole);
    box.setEscapeButton(no);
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
    if (!quiet) ShowOkBox(Text(u"エラー"), QMessageBox::Critical, message);
    return quiet;
}

bool ConfirmBox(std::string_view message, bool skip, bool noFocused, bool invert) {
    if (skip) return false;
    BoxAnswer answer = noFocused ? ConfirmBoxDefaultNo(message) : Ask(message, false);
    if (invert) answer = answer == BoxAnswer::Yes ? BoxAnswer::No : BoxAnswer::Yes;
    return answer != BoxAnswer::Yes;
}

BoxAnswer ConfirmBoxDefaultNo(std::string_view message) {
    return Ask(message, true);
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
            throw;
        } catch (const Exception& e) {
            ShowExceptionBox(e.Message());
        } catch (const std::exception& e) {
            ShowExceptionBox(Cp932FromQString(QString::fromLocal8Bit(e.what())));
        }
    } catch (...) {
        // Nothing more can be shown; the command has ended all the same.
    }
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    MessageBoxHook previous = std::move(HookStore());
    HookStore() = std::move(hook);
    return previous;
}
