#include "qtplatform/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "qtplatform/MessageBoxes.h"
#include "qtplatform/QtText.h"
#include "textutil/FileNames.h"

namespace {

TFileDialog::Hook& HookStore() {
    static TFileDialog::Hook hook;
    return hook;
}

std::string Shown(const std::string& name) {
    return Cp932FromQString(QFile::decodeName(QByteArray::fromStdString(name)));
}

}  // namespace

TFileDialog::TFileDialog(Kind kind, QWidget* owner) : QObject(owner), FKind(kind), FOwner(owner) {}

TFileDialog::Hook TFileDialog::SetHook(Hook hook) {
    Hook previous = std::move(HookStore());
    HookStore() = std::move(hook);
    return previous;
}

QStringList TFileDialog::NameFilters() const {
    // Pairs of description and pattern; the description names its pattern, as the dialog shows it.
    const QStringList parts = FFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (parts[i].contains(QLatin1Char('('))
                        ? parts[i]
                        : parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return filters;
}

std::optional<TFileDialogAnswer> TFileDialog::Show() {
    if (const Hook& hook = HookStore()) return hook(*this);

    QFileDialog dialog(FOwner);
    dialog.setAcceptMode(FKind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // The rules for the chosen name are the program's own; the dialog only collects it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setSizeGripEnabled((FOptions & ofEnableSizing) != 0);
    const QStringList filters = NameFilters();
    dialog.setNameFilters(filters);
    if (FFilterIndex >= 1 && FFilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FFilterIndex - 1]);
    if (!FFileName.empty()) dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(FFileName)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return TFileDialogAnswer{dialog.selectedFiles().constFirst(),
                             static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

bool TFileDialog::Acceptable(const std::string& name) const {
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(name)));
    if ((FOptions & ofFileMustExist) != 0 && !file.exists()) {
        ErrorBox(Shown(name) + Cp932FromUnicode(u"\r\nファイルが見つかりません。\r\n"
                                                u"ファイル名を確認してください。"));
        return false;
    }
    if ((FOptions & ofOverwritePrompt) != 0 && file.exists())
        return !ConfirmBox(Shown(name) + Cp932FromUnicode(u" は既に存在します。\r\n上書きしますか？"), false,
                           true);
    return true;
}

QString TFileDialog::DefaultExtFor(int filterIndex) const {
    if ((FOptions & ofExtFromFilter) == 0) return FDefaultExt;
    const QStringList parts = FFilter.split(QLatin1Char('|'));
    const qsizetype at = 2 * static_cast<qsizetype>(filterIndex - 1) + 1;
    if (filterIndex < 1 || at >= parts.size()) return FDefaultExt;
    const QString pattern = parts[at].section(QLatin1Char(';'), 0, 0).trimmed();
    const QString ext = pattern.startsWith(QLatin1String("*.")) ? pattern.mid(2) : QString();
    if (ext.isEmpty() || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?'))) return FDefaultExt;
    return ext;
}

bool TFileDialog::Execute() {
    const std::string started = FFileName;
    for (;;) {
        std::optional<TFileDialogAnswer> answer = Show();
        if (!answer || answer->FileName.isEmpty()) {
            FFileName = started;
            return false;
        }
        // A bare name is taken in the folder the dialog showed.
        QString typed = answer->FileName;
        if (QFileInfo(typed).isRelative()) {
            const QString folder =
                started.empty() ? QDir::currentPath()
                                : QFileInfo(QFile::decodeName(QByteArray::fromStdString(started))).path();
            typed = QDir(folder).filePath(typed);
        }
        const int filterIndex = answer->FilterIndex >= 1 ? answer->FilterIndex : FFilterIndex;
        const std::string name = AddDefaultExt(QFile::encodeName(typed).toStdString(),
                                               QFile::encodeName(DefaultExtFor(filterIndex)).toStdString());
        if (!Acceptable(name)) {
            // The dialog shows again with what was chosen.
            FFileName = name;
            continue;
        }
        FFileName = name;
        if (answer->FilterIndex >= 1) FFilterIndex = answer->FilterIndex;
        return true;
    }
}
