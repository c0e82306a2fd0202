/*
 * Implements the dialog answerers. Each constructor installs a hook that the program's message
 * boxes or file dialogs call instead of waiting for a user, and each destructor clears it. A
 * MessageBoxAnswerer records every box as a SeenBox before answering it from its queue, then from
 * FThen. A FileDialogAnswerer records each showing and hands back the next queued answer, or
 * cancels. The query methods only project the recorded list. The hooks capture this, so an
 * answerer must outlive every dialog it answers.
 */
#include "tests/support/Dialogs.h"

#include <QAbstractButton>
#include <QPushButton>
#include <utility>

#include "qtplatform/MessageBoxes.h"

using namespace kotobane;

namespace testsupport {

MessageBoxAnswerer::MessageBoxAnswerer(QStringList answers, QString then)
    : FAnswers(std::move(answers)), FThen(std::move(then)) {
    // The hook keeps a pointer to this object, so the destructor has to remove it before the
    // object goes.
    SetMessageBoxHook([this](QMessageBox& box) { Answer(box); });
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    SetMessageBoxHook(nullptr);
}

QList<QStringList> MessageBoxAnswerer::Seen() const {
    QList<QStringList> seen;
    for (const SeenBox& box : FBoxes) seen << QStringList{box.caption, box.text};
    return seen;
}

QStringList MessageBoxAnswerer::Texts() const {
    QStringList texts;
    for (const SeenBox& box : FBoxes) texts << box.text;
    return texts;
}

QStringList MessageBoxAnswerer::Captions() const {
    QStringList captions;
    for (const SeenBox& box : FBoxes) captions << box.caption;
    return captions;
}

QList<QMessageBox::Icon> MessageBoxAnswerer::Icons() const {
    QList<QMessageBox::Icon> icons;
    for (const SeenBox& box : FBoxes) icons << box.icon;
    return icons;
}

// The box is recorded before it is answered, so the record shows the box as it was shown, focus
// and default button included.
void MessageBoxAnswerer::Answer(QMessageBox& box) {
    SeenBox seen;
    seen.caption = box.windowTitle();
    seen.text = box.text();
    seen.icon = box.icon();
    for (QAbstractButton* button : box.buttons()) seen.buttons << button->text();
    if (box.defaultButton() != nullptr) seen.defaultButton = box.defaultButton()->text();
    if (auto* focused = qobject_cast<QPushButton*>(box.focusWidget())) seen.focusedButton = focused->text();
    seen.frame = box.frameGeometry();
    FBoxes << seen;

    // The next queued answer is consumed; once the queue is empty, every box gets FThen.
    const QString answer = FAnswers.isEmpty() ? FThen : FAnswers.takeFirst();
    // Keys go to the focused widget, or to the box when nothing has focus, so Enter and Escape act
    // as they would for a user.
    QWidget* target = box.focusWidget() != nullptr ? box.focusWidget() : &box;
    if (answer == QLatin1String("Enter")) {
        QTest::keyClick(target, Qt::Key_Return);
    } else if (answer == QLatin1String("Escape")) {
        QTest::keyClick(target, Qt::Key_Escape);
    } else if (answer == QLatin1String("Close")) {
        box.close();
    } else if (answer == QLatin1String("Default")) {
        if (QPushButton* button = box.defaultButton()) button->click();
    } else {
        // Every button whose text equals the answer is clicked; an answer matching no button
        // clicks nothing.
        for (QAbstractButton* button : box.buttons())
            if (button->text() == answer) button->click();
    }
    // Closing with -1 ends a box that no answer closed, so the box cannot block the test.
    if (box.isVisible()) box.done(-1);
}

FileDialogAnswerer::FileDialogAnswerer(std::deque<std::optional<TFileDialogAnswer>> answers)
    : FAnswers(std::move(answers)) {
    // Every showing is recorded, even one answered by Cancel.
    TFileDialog::SetHook([this](const TFileDialog& dialog) -> std::optional<TFileDialogAnswer> {
        FShowings.push_back({dialog.DialogKind(), dialog.FileName(), dialog.FilterIndex(), dialog.Filter(),
                             dialog.DefaultExt(), dialog.Options()});
        // No queued answer means the dialog is cancelled.
        if (FAnswers.empty()) return std::nullopt;
        // Taken apart here: moving the optional out whole makes GCC 12 warn falsely
        // (-Wmaybe-uninitialized).
        const bool cancels = !FAnswers.front().has_value();
        TFileDialogAnswer answer = cancels ? TFileDialogAnswer{} : *FAnswers.front();
        FAnswers.pop_front();
        if (cancels) return std::nullopt;
        return answer;
    });
}

FileDialogAnswerer::~FileDialogAnswerer() {
    TFileDialog::SetHook(nullptr);
}

std::vector<std::string> FileDialogAnswerer::Starts() const {
    std::vector<std::string> starts;
    for (const FileDialogShowing& showing : FShowings) starts.push_back(showing.FileName);
    return starts;
}

QStringList FileDialogAnswerer::Filters() const {
    QStringList filters;
    for (const FileDialogShowing& showing : FShowings) filters << showing.Filter;
    return filters;
}

}  // namespace testsupport
