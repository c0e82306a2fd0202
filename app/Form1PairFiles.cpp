// The pair list's own file commands: open a pair file or a CSV file into the pair grid, save the grid
// as either, and the recent pair files offered on the open button and in its dialog. Reading and
// writing the forms is rewrite/PairFile; here the controls are read and written.

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "app/FileMessages.h"
#include "app/Form1.h"
#include "qtplatform/FileDialogs.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ToolBarMetrics.h"
#include "qtplatform/ToolbarIcons.h"
#include "qtplatform/ValueListEditor.h"
#include "rewrite/PairFile.h"
#include "settings/QtText.h"
#include "settings/ZTIniFile.h"
#include "textutil/Exception.h"
#include "textutil/FileIo.h"
#include "textutil/SystemText.h"

namespace kotobane {

namespace {

bool IsCsvName(const std::string& name) {
    return QFileInfo(DecodeName(name)).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
}

// The entries of the save dialog, in the order of PairFileForm; the entry picks the extension added to
// a name typed without one.
const std::u16string_view kSaveFilter =
    u"置換リスト(*.txt)|*.txt|CSVファイル Shift-JIS(*.csv)|*.csv|CSVファイル UTF-8 BOM付き(*.csv)|*.csv";
const std::u16string_view kOpenFilter =
    u"置換リスト(*.txt)|*.txt|CSVファイル(*.csv)|*.csv|すべてのファイル(*.*)|*.*";
enum PairFileForm { kPairFile = 1, kCsvCp932 = 2, kCsvUtf8 = 3 };

// A recent file can be kept in the settings store's entry: no TAB and no line break in its name.
bool Keepable(const std::string& name) {
    return !name.empty() && name.find_first_of("\t\r\n") == std::string::npos;
}

}  // namespace

void TForm1::CreatePairFileCommands() {
    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setFloatable(false);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, ToolBar2);

    const auto add = [this](const char* name, PairListPictureIndex picture, std::u16string_view hint,
                            void (TForm1::*handler)()) {
        QAction* action = ToolBar2->addAction(PairListPicture(picture), QStringFromUnicode(hint));
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(QStringFromUnicode(hint));
        ToolBar2->widgetForAction(action)->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
        return action;
    };
    tbOpenPairFile =
        add("tbOpenPairFile", PairListPictureIndex::Open,
            u"置換リストをファイルから読み込む（置換リスト・CSV）", &TForm1::tbOpenPairFileClick);
    tbSavePairFile = add("tbSavePairFile", PairListPictureIndex::Save,
                         u"置換リストをファイルに保存する（置換リスト・CSV）", &TForm1::tbSavePairFileClick);

    RecentPairMenu = new QMenu(this);
    RecentPairMenu->setObjectName(QStringLiteral("RecentPairMenu"));
    connect(RecentPairMenu, &QMenu::aboutToShow, this, &TForm1::FillRecentPairMenu);
    auto* openButton = qobject_cast<QToolButton*>(ToolBar2->widgetForAction(tbOpenPairFile));
    openButton->setMenu(RecentPairMenu);
    openButton->setPopupMode(QToolButton::MenuButtonPopup);
    FillRecentPairMenu();
    SetToolBarMetrics(*ToolBar2, QSize(23, 22), 8);

    OpenPairDialog = new TOpenDialog(this);
    OpenPairDialog->setObjectName(QStringLiteral("OpenPairDialog"));
    OpenPairDialog->SetDefaultExt(QStringLiteral("txt"));
    OpenPairDialog->SetFilter(QStringFromUnicode(kOpenFilter));
    OpenPairDialog->SetOptions(ofHideReadOnly | ofFileMustExist | ofEnableSizing);

    SavePairDialog = new TSaveDialog(this);
    SavePairDialog->setObjectName(QStringLiteral("SavePairDialog"));
    SavePairDialog->SetDefaultExt(QStringLiteral("txt"));
    SavePairDialog->SetFilter(QStringFromUnicode(kSaveFilter));
    SavePairDialog->SetOptions(ofHideReadOnly | ofOverwritePrompt | ofEnableSizing | ofExtFromFilter);
}

void TForm1::FillRecentPairMenu() {
    RecentPairMenu->clear();
    if (FRecentPairFiles.empty()) {
        RecentPairMenu->addAction(QStringFromUnicode(u"（最近使った置換リストはありません）"))
            ->setEnabled(false);
        return;
    }
    for (const std::string& name : FRecentPairFiles) {
        QString shown = QFileInfo(DecodeName(name)).absoluteFilePath();
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* action = RecentPairMenu->addAction(shown);
        connect(action, &QAction::triggered, this,
                [this, name] { RunGuarded([this, &name] { OpenPairFile(name); }); });
    }
}

void TForm1::tbOpenPairFileClick() {
    if (!OpenPairDialog->Execute()) return;
    OpenPairFile(OpenPairDialog->FileName());
}

void TForm1::OpenPairFile(const std::string& name) {
    // What is still being typed belongs to the grid that may be replaced.
    ValueListEditor1->PostEdit();
    std::string reason;
    const std::optional<std::string> bytes = ReadWholeFile(name, &reason);
    if (!bytes) {
        ForgetPairFile(name);
        throw FileError(name, u"は開けません", Cp932FromLocaleText(reason));
    }
    const PairFileRead read = IsCsvName(name) ? ReadPairCsv(*bytes) : ReadPairFile(*bytes);
    if (!read.Ok()) {
        ErrorBox(Cp932FromUnicode(u"置換リスト \"") + ShownPath(name) +
                 Cp932FromUnicode(u"\" は読み込めません。置換リストは変わりません。\r\n\r\n") +
                 PairFileFaultText(*read.Fault));
        return;
    }
    if (!ValueListEditor1->Strings().empty() &&
        ConfirmBox(Cp932FromUnicode(u"今の置換リストを、読み込む置換リストで置き換えますか？\r\n\r\n[") +
                   ShownPath(name) + "]") == Confirmation::Stop)
        return;
    ValueListEditor1->SetStrings(read.Lines);
    FSavedPairs = ValueListEditor1->Strings();
    RememberPairFile(name);
}

void TForm1::tbSavePairFileClick() {
    SavePairList();
}

bool TForm1::SavePairList() {
    ValueListEditor1->PostEdit();
    if (!SavePairDialog->Execute()) return false;
    const std::string name = SavePairDialog->FileName();
    // The name decides the form as it does when the file is opened again: a ".csv" file is CSV, in
    // UTF-8 when that entry was chosen, in CP932 otherwise; any other name is a pair file.
    const std::vector<std::string>& lines = ValueListEditor1->Strings();
    const PairFileWrite write =
        !IsCsvName(name)
            ? WritePairFile(lines)
            : WritePairCsv(lines, SavePairDialog->FilterIndex() == kCsvUtf8 ? CsvEncoding::Utf8Bom
                                                                            : CsvEncoding::Cp932);
    if (!write.Ok()) {
        ErrorBox(Cp932FromUnicode(u"置換リストを \"") + ShownPath(name) +
                 Cp932FromUnicode(u"\" に保存できません。ファイルは変わりません。\r\n\r\n置換リストの ") +
                 PairFileFaultText(*write.Fault));
        return false;
    }
    // The file is replaced whole: a write that fails leaves the old file as it was.
    std::string reason;
    if (!WriteFileAtomically(name, write.Bytes, &reason))
        throw FileError(name, u"を作成できません", Cp932FromLocaleText(reason));
    FSavedPairs = lines;
    RememberPairFile(name);
    return true;
}

bool TForm1::PairListChanged() const {
    return ValueListEditor1->Strings() != FSavedPairs;
}

bool TForm1::AskToSavePairList() {
    try {
        // What is still being typed into the grid belongs to the list.
        ValueListEditor1->PostEdit();
        if (!PairListChanged()) return true;
        switch (
            ConfirmBoxYesNoCancel(Cp932FromUnicode(u"置換リストは変更されています。\r\n\r\n"
                                                   u"置換リストをファイルに保存しますか？"))) {
            case BoxAnswer::Yes:
                return SavePairList();
            case BoxAnswer::No:
                return true;
            case BoxAnswer::Cancel:
                break;
        }
    } catch (const std::exception&) {
        // A save that failed keeps the list, and the window, as they are.
        ShowCurrentException();
    }
    return false;
}

void TForm1::RememberPairFile(const std::string& name) {
    OpenPairDialog->SetFileName(name);
    SavePairDialog->SetFileName(name);
    if (!Keepable(name)) return;
    std::erase(FRecentPairFiles, name);
    FRecentPairFiles.insert(FRecentPairFiles.begin(), name);
    if (FRecentPairFiles.size() > kRecentPairFiles) FRecentPairFiles.resize(kRecentPairFiles);
}

void TForm1::ForgetPairFile(const std::string& name) {
    std::erase(FRecentPairFiles, name);
}

void TForm1::RestoreRecentPairFiles() {
    FRecentPairFiles.clear();
    const std::string entry = FIniFile->ReadString(kRecentPairFilesEntry);
    for (std::size_t start = 0; start < entry.size();) {
        const std::size_t end = std::min(entry.find('\t', start), entry.size());
        std::string name = entry.substr(start, end - start);
        if (Keepable(name) &&
            std::find(FRecentPairFiles.begin(), FRecentPairFiles.end(), name) == FRecentPairFiles.end() &&
            FRecentPairFiles.size() < kRecentPairFiles)
            FRecentPairFiles.push_back(std::move(name));
        start = end + 1;
    }
    // The open and save dialogs start at the pair file used last; the grid itself starts empty.
    if (!FRecentPairFiles.empty()) {
        OpenPairDialog->SetFileName(FRecentPairFiles.front());
        SavePairDialog->SetFileName(FRecentPairFiles.front());
    }
}

void TForm1::StoreRecentPairFiles() {
    // Without recent files the settings file stays as the layout alone makes it.
    if (FRecentPairFiles.empty() && FIniFile->ReadString(kRecentPairFilesEntry).empty()) return;
    std::string entry;
    for (const std::string& name : FRecentPairFiles) {
        if (!entry.empty()) entry += '\t';
        entry += name;
    }
    FIniFile->WriteString(kRecentPairFilesEntry, entry);
}

}  // namespace kotobane
