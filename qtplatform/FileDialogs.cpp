#include "qtplatform/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>

#include "qtplatform/MessageBoxes.h"
#include "settings/QtText.h"
#include "textutil/FileNames.h"

namespace kotobane {

namespace {

TFileDialog::Hook& HookStore() {
    static TFileDialog::Hook hook;
    return hook;
}

std::string Shown(const std::string& name) {
    return Cp932FromQString(QFile::decodeName(QByteArray::fromStdString(name)));
}

// Icons and type names from the kind of an entry and its name alone. Qt's own provider, and the
// desktop themes it asks for icons, read the first bytes of a file without a known extension to tell
// its type, on the interface thread: a file whose read never returns (/proc/kmsg, a device behind a
// link) would freeze the whole program while the dialog merely shows its folder.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QString::fromUtf16(u"ドライブ");
        if (info.isDir()) return QString::fromUtf16(u"フォルダー");
        if (!info.isFile()) return QString::fromUtf16(u"不明");
        const QMimeType mime = FMimeTypes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeDatabase FMimeTypes;
};

// The size and date columns of the dialog's list in the program's language: Qt writes them in the
// system's locale, English under the C locale.
class LocalFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 3) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
    }
};

// True when the name is an entry of the file system other than a folder.
bool ExistsAsFile(const QString& name) {
    const QFileInfo file(name);
    return file.exists() && !file.isDir();
}

}  // namespace

TFileDialog::TFileDialog(Kind kind, QWidget* owner) : QObject(owner), FKind(kind), FOwner(owner) {}

TFileDialog::Hook TFileDialog::SetHook(Hook hook) {
    Hook previous = std::move(HookStore());
    HookStore() = std::move(hook);
    return previous;
}

QStringList TFileDialog::Patterns(int index) const {
    const QStringList parts = FFilter.split(QLatin1Char('|'));
    const qsizetype at = 2 * static_cast<qsizetype>(index - 1) + 1;
    if (index < 1 || at >= parts.size()) return {};
    return parts[at].split(QLatin1Char(';'), Qt::SkipEmptyParts);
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

    // Qt's own dialog, whatever the desktop: it speaks the program's language, and it shows a folder
    // without reading the files in it.
    NameOnlyIconProvider icons;
    QFileDialog dialog(FOwner);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    dialog.setIconProvider(&icons);
    dialog.setProxyModel(new LocalFileColumns(&dialog));
    dialog.setAcceptMode(FKind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // The rules for the chosen name are the program's own; the dialog only collects it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setSizeGripEnabled((FOptions & ofEnableSizing) != 0);
    const QStringList filters = NameFilters();
    dialog.setNameFilters(filters);
    // Qt's "*.*" matches only names with a dot; an entry for all files lists every file, names
    // without an extension included. Qt applies an entry's patterns when it is selected; this runs
    // right after.
    auto* model = dialog.findChild<QFileSystemModel*>();
    const auto listEveryFile = [this, model, &filters](const QString& filter) {
        QStringList patterns = Patterns(static_cast<int>(filters.indexOf(filter)) + 1);
        if (!model || !patterns.contains(QStringLiteral("*.*"))) return;
        patterns.replaceInStrings(QStringLiteral("*.*"), QStringLiteral("*"));
        model->setNameFilters(patterns);
    };
    connect(&dialog, &QFileDialog::filterSelected, &dialog, listEveryFile);
    if (FFilterIndex >= 1 && FFilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FFilterIndex - 1]);
    listEveryFile(dialog.selectedNameFilter());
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
        return ConfirmBox(Shown(name) + Cp932FromUnicode(u" は既に存在します。\r\n上書きしますか？"), false,
                          true) == Confirmation::GoOn;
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
        // The open dialog takes a file that exists as it was typed, with or without an extension; the
        // default extension (the chosen entry's) is for a name that does not.
        const int filterIndex = answer->FilterIndex >= 1 ? answer->FilterIndex : FFilterIndex;
        const std::string name =
            FKind == Kind::Open && ExistsAsFile(typed)
                ? QFile::encodeName(typed).toStdString()
                : AddDefaultExt(QFile::encodeName(typed).toStdString(),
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

}  // namespace kotobane
