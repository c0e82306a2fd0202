#pragma once

// Answers the program's message boxes, its file dialogs and Qt's modal dialogs from a test, as a user
// would, and records what they showed.

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtTest/QTest>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qtplatform/FileDialogs.h"

using namespace kotobane;

namespace testsupport {

// What a message box looked like when it was answered.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QString focusedButton;
    QRect frame;
};

// While it lives, answers every message box the program shows and records what each showed. The
// answers are taken in turn; once they run out every further box gets `then`. An answer is the text
// of a button to click, or one of the words "Enter" and "Escape" (the key, pressed where the focus
// is), "Close" (the close button) and "Default" (a click on the default button). A box still open
// afterwards (no such button) is closed without a button, so that the failure shows instead of a
// test that hangs.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(QStringList answers = {}, QString then = QStringLiteral("OK"));
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    // Every box answered the same way.
    static MessageBoxAnswerer Always(QString answer) { return MessageBoxAnswerer({}, std::move(answer)); }

    const QList<SeenBox>& Boxes() const { return FBoxes; }
    // Per box: {caption, text}.
    QList<QStringList> Seen() const;
    QStringList Texts() const;
    QStringList Captions() const;
    QList<QMessageBox::Icon> Icons() const;

private:
    void Answer(QMessageBox& box);

    QStringList FAnswers;
    QString FThen;
    QList<SeenBox> FBoxes;
};

// What a file dialog of the program held when it showed.
struct FileDialogShowing {
    TFileDialog::Kind Kind;
    std::string FileName;
    int FilterIndex;
    QString Filter;
    QString DefaultExt;
    unsigned Options;
};

// While it lives, answers the program's file dialogs in turn (an empty answer cancels) and records
// each; Cancel once the answers run out.
class FileDialogAnswerer {
public:
    explicit FileDialogAnswerer(std::deque<std::optional<TFileDialogAnswer>> answers = {});
    ~FileDialogAnswerer();
    FileDialogAnswerer(const FileDialogAnswerer&) = delete;
    FileDialogAnswerer& operator=(const FileDialogAnswerer&) = delete;

    const std::vector<FileDialogShowing>& Showings() const { return FShowings; }
    // The file each dialog started at.
    std::vector<std::string> Starts() const;
    // The filter each dialog offered.
    QStringList Filters() const;

private:
    std::deque<std::optional<TFileDialogAnswer>> FAnswers;
    std::vector<FileDialogShowing> FShowings;
};

// Hands the next modal dialog to `answer` once it shows (the caller then opens it). The test fails
// when the dialog that shows is not a Dialog.
template <class Dialog>
void AnswerNextDialog(std::function<void(Dialog&)> answer) {
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY2(dialog != nullptr, "the expected dialog did not show");
        answer(*dialog);
    });
}

}  // namespace testsupport
