// The window's file commands: New, Open, Save and Save-as, a file dropped on the window, and the
// caption that names the current file. File names are the system's file-name bytes; the messages show
// them as their characters.

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>

#include "app/FileMessages.h"
#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/FileDialogs.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ValueListEditor.h"
#include "settings/QtText.h"
#include "textutil/Exception.h"
#include "textutil/FileNames.h"
#include "textutil/SystemText.h"

namespace kotobane {

namespace {

// The program's folder as the caption looks for it in a file name: a path of the file system with its
// trailing delimiter. (settings' RunningFolder() is the same folder as CP932 text, without it.)
std::string CaptionRunningFolder() {
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() +
           kNativePaths.Delimiters.front();
}

// True for an entry that is neither a plain file nor a folder: a named pipe, which waits for a writer,
// a socket or a device, whose reading may never end.
bool IsSpecialFile(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// True when the name is a file that holds at least one byte.
bool HoldsBytes(const std::string& name) {
    const QFileInfo file(DecodeName(name));
    return file.isFile() && file.size() > 0;
}

const std::u16string_view kCaption = u"テキスト書換ツール - Kotobane";

// The caption naming a file: the plain caption, one blank and the file's suffix.
QString FileCaption(const std::string& name) {
    return QStringFromUnicode(kCaption) + QLatin1Char(' ') +
           DecodeName(FileTitleSuffix(name, CaptionRunningFolder()));
}

}  // namespace

void TForm1::tbNewFileClick() {
    if (ConfirmBox(Cp932FromUnicode(u"新規作成しますか？")) == Confirmation::Stop) return;
    if (!AskToSavePairList()) return;
    ValueListEditor1->SetStrings({});
    FSavedPairs.clear();
    // A new text is CP932 with CR LF line breaks, whatever the file before was.
    edBeforeRewrite->SetText({});
    edAfterRewrite->SetText({});
    NewTextForms();
    setWindowTitle(QStringFromUnicode(kCaption));
    OpenDialog1->SetFileName({});
    SaveDialog1->SetFileName({});
}

void TForm1::tbOpenFileClick() {
    if (!OpenDialog1->Execute()) return;
    OpenTextFile(OpenDialog1->FileName());
}

void TForm1::OpenTextFile(const std::string& name) {
    LoadTextFile(name, std::nullopt);
}

void TForm1::LoadTextFile(const std::string& name, std::optional<TextEncoding> encoding) {
    OpenDialog1->SetFileName(name);
    FBeforeFile.clear();
    // The editor is empty from here on, also when the file cannot be read; its text is then a new one.
    if (IsSpecialFile(name)) {
        edBeforeRewrite->SetText({});
        NewBeforeForm();
        throw FileError(name, u"は開けません", Cp932FromUnicode(u"通常のファイルではありません"));
    }
    std::string reason;
    if (!ReadBeforeFile(name, encoding, &reason)) {
        NewBeforeForm();
        throw FileError(name, u"は開けません", Cp932FromLocaleText(reason));
    }
    FBeforeFile = name;
    UpdateStatusBar();
    SaveDialog1->SetFileName(name);
    setWindowTitle(FileCaption(name));
    PageControl1->setCurrentWidget(TabSheet1);
}

void TForm1::tbSaveFileClick() {
    const std::string name = SaveDialog1->FileName();
    if (name.empty()) {
        tbSaveFileAsClick();
        return;
    }
    // An empty text replaces a file that holds something only after a Yes: a Save right after Open,
    // before any rewrite, would otherwise empty the template without a word. A text of a file with a
    // byte order mark writes that much.
    if (edAfterRewrite->GetText().empty() && !edAfterRewrite->Bom() && HoldsBytes(name) &&
        ConfirmBoxDefaultNo(
            Cp932FromUnicode(u"置換後テキストが空です。ファイルの内容を消して空のファイルにしますか？"
                             u"\r\n\r\n[") +
            ShownPath(name) + "]") != BoxAnswer::Yes)
        return;
    // The file is replaced whole: a write that fails leaves the old file as it was.
    std::string reason;
    if (!edAfterRewrite->SaveToFile(name, &reason))
        throw FileError(name, u"を作成できません", Cp932FromLocaleText(reason));
    setWindowTitle(FileCaption(name));
}

void TForm1::tbSaveFileAsClick() {
    if (!SaveDialog1->Execute()) return;
    tbSaveFileClick();
}

void TForm1::WMDropFiles(const std::vector<std::string>& paths) {
    const std::string path = paths.empty() ? std::string() : paths.front();
    const auto toFront = [this] {
        raise();
        activateWindow();
    };
    switch (DropActionFor(paths.size(), path)) {
        case DropAction::OnlyOne:
            toFront();
            ErrorBox(Cp932FromUnicode(u"ファイルは１つだけドロップしてください"));
            return;
        case DropAction::Ask:
            toFront();
            if (ConfirmBox(Cp932FromUnicode(u"読み込みファイルの拡張子は、.datか.txtか.htmlか.cssが推奨ですが"
                                            u"継続しますか？\r\n\r\n[") +
                           ShownPath(path) + "]") == Confirmation::Stop)
                return;
            break;
        case DropAction::Load:
            break;
    }
    OpenTextFile(path);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Only files of this machine are taken.
    const QList<QUrl> urls = event->mimeData()->hasUrls() ? event->mimeData()->urls() : QList<QUrl>();
    const bool files = !urls.isEmpty() && std::all_of(urls.cbegin(), urls.cend(), [](const QUrl& url) {
        return url.isLocalFile() && !url.toLocalFile().isEmpty();
    });
    if (files) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->hasUrls() ? event->mimeData()->urls() : QList<QUrl>();
    std::vector<std::string> paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty()) {
            event->ignore();
            return;
        }
        paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drop is over for the program it came from before any box asks; the files are handled from
    // the window's own queue, like a command.
    QMetaObject::invokeMethod(
        this, [this, paths] { RunGuarded([this, &paths] { WMDropFiles(paths); }); }, Qt::QueuedConnection);
}

}  // namespace kotobane
