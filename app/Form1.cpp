#include "app/Form1.h"

#include <QColorDialog>
#include <QKeySequence>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/ZTUtility.h"
#include "qtplatform/Editor.h"
#include "qtplatform/FileDialogs.h"
#include "qtplatform/HtmlFountain.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/PageControl.h"
#include "qtplatform/ToolBarMetrics.h"
#include "qtplatform/ToolbarIcons.h"
#include "qtplatform/ValueListEditor.h"
#include "settings/QtText.h"
#include "settings/ZTIniFile.h"

namespace kotobane {

namespace {

// A page of the page control holding one editor that fills it.
QWidget* EditorPage(const char* name, TEditor*& editor, const char* editorName) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    editor = new TEditor(page);
    editor->setObjectName(QString::fromLatin1(editorName));
    layout->addWidget(editor);
    return page;
}

QString FileFilter() {
    return QStringFromUnicode(
        u"テキストファイル(*.txt)|*.txt|データファイル(*.dat)|*.dat|HTMLファイル(*.html)|*.html|"
        u"CSSファイル(*.css)|*.css|すべてのファイル(*.*)|*.*");
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    CreateDesign();
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::CreateDesign() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringFromUnicode(u"テキスト書換ツール - Kotobane"));
    // The client area at 96 dpi; Qt scales it on other densities. Placed at the top-left corner.
    resize(868, 486);
    move(0, 0);

    for (int i = 0; i < ToolbarPictureCount; ++i)
        ImageList1.append(ToolbarPicture(static_cast<ToolbarPictureIndex>(i)));
    setWindowIcon(ApplicationIcon());

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    tbNewFile = AddButton("tbNewFile", ToolbarPictureIndex::New, u"新規作成", &TForm1::tbNewFileClick);
    tbOpenFile =
        AddButton("tbOpenFile", ToolbarPictureIndex::Open, u"ファイルを開く", &TForm1::tbOpenFileClick);
    tbSaveFile =
        AddButton("tbSaveFile", ToolbarPictureIndex::Save, u"ファイルを上書き保存", &TForm1::tbSaveFileClick);
    tbSaveFileAs = AddButton("tbSaveFileAs", ToolbarPictureIndex::SaveAs, u"ファイルを別名で保存",
                             &TForm1::tbSaveFileAsClick);
    ToolButton6 = ToolBar1->addSeparator();
    ToolButton6->setObjectName(QStringLiteral("ToolButton6"));
    tbSearchRewriteTags = AddButton("tbSearchRewriteTags", ToolbarPictureIndex::Tags,
                                    u"書換独自タグを列挙する", &TForm1::tbSearchRewriteTagsClick);
    tbGetColor =
        AddButton("tbGetColor", ToolbarPictureIndex::Colour, u"色を選択する", &TForm1::tbGetColorClick);
    tbRewrite = AddButton("tbRewrite", ToolbarPictureIndex::Rewrite, u"書き換える", &TForm1::tbRewriteClick);
    ToolButton5 = ToolBar1->addSeparator();
    ToolButton5->setObjectName(QStringLiteral("ToolButton5"));
    tbAbout = AddButton("tbAbout", ToolbarPictureIndex::About, u"このツールについて", &TForm1::tbAboutClick);
    // 22 high, with buttons of 23 × 22 and separators 8 wide.
    SetToolBarMetrics(*ToolBar1, QSize(23, 22), 8);

    // The everyday keys of the commands, named in their tool tips.
    SetCommandKey(tbNewFile, QKeySequence(Qt::CTRL | Qt::Key_N));
    SetCommandKey(tbOpenFile, QKeySequence(Qt::CTRL | Qt::Key_O));
    SetCommandKey(tbSaveFile, QKeySequence(Qt::CTRL | Qt::Key_S));
    SetCommandKey(tbSaveFileAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    SetCommandKey(tbSearchRewriteTags, QKeySequence(Qt::CTRL | Qt::Key_T));
    SetCommandKey(tbRewrite, QKeySequence(Qt::Key_F5));
    SetCommandKey(tbAbout, QKeySequence(Qt::Key_F1));

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setOpaqueResize(true);

    ValueListEditor1 = new TValueListEditor(Splitter1);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));

    auto* pages = new TPageControl(Splitter1);
    pages->SetStyle(TTabStyle::tsFlatButtons);
    PageControl1 = pages;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    TabSheet1 = EditorPage("TabSheet1", edBeforeRewrite, "edBeforeRewrite");
    tsAfterRewrite = EditorPage("tsAfterRewrite", edAfterRewrite, "edAfterRewrite");
    CreateReportViews();
    WatchPairsForNotes();
    PageControl1->addTab(TabSheet1, QStringFromUnicode(u"置換前テキスト"));
    PageControl1->addTab(tsAfterRewrite, QStringFromUnicode(u"置換後テキスト"));
    PageControl1->setCurrentWidget(TabSheet1);

    // Both editors colour their text as HTML; the after-editor sits on the tool-tip background, so that
    // the two pages are told apart at a glance.
    HTMLFountain1 = new THTMLFountain(this);
    HTMLFountain1->setObjectName(QStringLiteral("HTMLFountain1"));
    edBeforeRewrite->SetFountain(HTMLFountain1);
    edAfterRewrite->SetFountain(HTMLFountain1);
    edAfterRewrite->SetColor(TEditor::InfoBackgroundColor());

    // The pair grid keeps its width when the window is resized; the pages take the rest.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({306, 868 - 306 - 3});
    setCentralWidget(Splitter1);

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->SetDefaultExt(QStringLiteral("txt"));
    OpenDialog1->SetFilter(FileFilter());
    OpenDialog1->SetOptions(ofHideReadOnly | ofFileMustExist | ofEnableSizing);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->SetDefaultExt(QStringLiteral("txt"));
    SaveDialog1->SetFilter(FileFilter());
    SaveDialog1->SetOptions(ofHideReadOnly | ofOverwritePrompt | ofEnableSizing);

    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    // Qt's own colour dialog on every desktop: it speaks Japanese with Qt's translations.
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    CreatePairFileCommands();
    CreateEditingCommands();
    CreateStatusBar();
}

QAction* TForm1::AddButton(const char* name, ToolbarPictureIndex picture, std::u16string_view hint,
                           void (TForm1::*handler)()) {
    QAction* action = ToolBar1->addAction(ImageList1[static_cast<int>(picture)], QStringFromUnicode(hint));
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(QStringFromUnicode(hint));
    ToolBar1->widgetForAction(action)->setObjectName(QString::fromLatin1(name));
    // A command that fails ends there; its exception is shown and the window goes on.
    connect(action, &QAction::triggered, this,
            [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    return action;
}

void TForm1::SetCommandKey(QAction* action, const QKeySequence& key) {
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(action->text() + QStringLiteral(" (") + key.toString(QKeySequence::PortableText) +
                       QLatin1Char(')'));
}

void TForm1::FormCreate() {
    // 1. The editor set-up utility.
    FUtility = std::make_unique<TZTUtility>();
    // 2. The settings store.
    CreateSettingsStore();
    // 3. Every editor's wrap column and handlers.
    FUtility->SetupEditors();
    // 4. Every page control shows its first page.
    ResetPageControls();
    // 5. Files dropped on the window arrive as drop events.
    setAcceptDrops(true);
}

void TForm1::FormDestroy() {
    // Row notes still being found are waited for while the program is whole.
    ForgetRowNotes();
    FUtility.reset();
    FIniFile.reset();
}

}  // namespace kotobane
