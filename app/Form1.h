#pragma once

// The main window: the toolbar, the pair grid on the left and the pages of the before- and the
// after-editor on the right. Form1.cpp builds the window; Form1Commands.cpp holds the rewrite, tag,
// colour and About commands; Form1Files.cpp the file commands, the file drop and the caption;
// Form1PairFiles.cpp the pair list's own file commands and their recent files; Form1Encoding.cpp the
// status bar with the before-text's encoding and line breaks, and the pairs in the text's encoding;
// Form1Rewrite.cpp runs the rewrite on a worker with its progress bar.

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/OutcomeView.h"
#include "app/RewriteJob.h"
#include "textutil/TextEncoding.h"

class QAction;
class QCloseEvent;
class QKeySequence;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QColorDialog;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace kotobane {

class TEditor;
struct EditorMark;
class THTMLFountain;
class TOpenDialog;
class TSaveDialog;
class TValueListEditor;
class TZTIniFile;
class TZTUtility;
enum class ToolbarPictureIndex : int;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The designed controls and components. The toolbar's buttons are its actions; each action's
    // button carries the same object name.
    QToolBar* ToolBar1;
    QAction* tbOpenFile;
    TValueListEditor* ValueListEditor1;
    QSplitter* Splitter1;
    QAction* tbSaveFile;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    TEditor* edBeforeRewrite;
    QWidget* tsAfterRewrite;
    TEditor* edAfterRewrite;
    QAction* tbAbout;
    QList<QIcon> ImageList1;
    QAction* tbRewrite;
    QAction* ToolButton5;
    QAction* ToolButton6;
    TOpenDialog* OpenDialog1;  // its file name is the file opened last
    TSaveDialog* SaveDialog1;  // its file name is the current save target
    QAction* tbSearchRewriteTags;
    QAction* tbGetColor;
    QColorDialog* ColorDialog1;
    QAction* tbSaveFileAs;
    QAction* tbNewFile;
    THTMLFountain* HTMLFountain1;

    // The pair list's file commands, on a toolbar of their own beside ToolBar1: a pair file
    // (target=replacement, CP932, CR LF, as kotobane-rewrite reads it) or a two-column CSV.
    QToolBar* ToolBar2;
    QAction* tbOpenPairFile;  // its button drops down the recent pair files
    QAction* tbSavePairFile;
    QMenu* RecentPairMenu;
    TOpenDialog* OpenPairDialog;  // its file name is the pair file used last
    TSaveDialog* SavePairDialog;  // its filter entry picks the form: pair file, CSV (CP932), CSV (UTF-8)

    // The rewrite pass over a text: every pair line applied in order.
    static std::string RewriteText(std::string_view text, const std::vector<std::string>& pairs);
    // Cuts the next tag off the front of the text and returns its name (empty when none).
    static std::string CutNextTag(std::string& text);
    // The places of a rewrite's result that its pairs changed, as the after-editor marks them (its line
    // breaks made CR LF).
    static std::vector<EditorMark> ChangeMarks(const std::string& result,
                                               const std::vector<ChangedRange>& ranges);
    // The tags of a text, each "{$name}" in CP932 as the grid holds its keys: a CP932 text as it is;
    // the tags of a UTF-8 text one after the other, converted. Throws Exception naming a tag with a
    // character CP932 cannot hold.
    static std::string TagTextForGrid(std::string text, TextEncoding encoding);

    // Loads a file (its name in the system's file-name bytes) into the before-editor and makes it the
    // current file.
    void OpenTextFile(const std::string& name);
    // The editors' find bar (Ctrl+F) at the foot of the window, hidden until asked for; F3 or Enter
    // finds the next match in the editor of the page showing, as the rewrite matches a target.
    QToolBar* FindBar;
    QLineEdit* edFindText;
    QLabel* lbFindState;
    QAction* acFind;              // Ctrl+F
    QAction* acFindNext;          // F3
    QAction* acGoToLine;          // Ctrl+G
    QAction* acNextChange;        // F8: the after-editor's next place the rewrite changed
    QAction* acPreviousChange;    // Shift+F8: the one before
    QMenu* EditorMenu = nullptr;  // the right-click menu of an editor, made when it opens

    // The editor of the page showing: the one find and go-to-line work on.
    TEditor* ActiveEditor() const;
    // Selects the next match of the find bar's text after the active editor's selection, going on from
    // the start; false (and the bar says so) when there is none.
    bool FindNext();
    // Puts the active editor's caret at the start of a line (from 1; past the last line, the last).
    void GoToLine(int line);
    // Shows the after-page and puts its editor's caret on the next (or the previous) place the last
    // rewrite changed; false when there is none that way.
    bool GoToChange(bool next);
    // Opens the right-click menu of an editor at a point of the screen.
    void ShowEditorMenu(TEditor* editor, const QPoint& globalPos);

    // Reads a pair file, or a CSV file when the name ends in ".csv" in any letter case, into the pair grid.
    // A file that is refused gets one box naming its line and leaves the grid as it was; a grid that
    // holds rows is replaced only after a Yes.
    void OpenPairFile(const std::string& name);
    // The pair files used last, the latest first, at most kRecentPairFiles.
    const std::vector<std::string>& RecentPairFiles() const { return FRecentPairFiles; }
    static constexpr std::size_t kRecentPairFiles = 8;
    // The settings store's entry of the recent pair files, joined by TABs; written only when it has one.
    static constexpr const char* kRecentPairFilesEntry = "PairFiles.Recent";

    // What the last rewrite did (Form1Report.cpp): beside every row of the grid the places it replaced
    // and the matches it refused on trail bytes, idle rows greyed, rows whose outcome depends on their
    // order marked with why; under the after-editor the tags left in the result, a click on one
    // selecting it there.
    QLabel* lbLeftoverTags = nullptr;
    QListWidget* LeftoverTagList = nullptr;
    void CreateReportViews();
    // Shows what a rewrite by these pair lines (the grid's) did beside the grid's rows and under the
    // after-editor, and puts its result into the after-editor as one undo step, its changed places tinted.
    void ShowRewriteOutcome(RewriteOutcome outcome, const std::vector<std::string>& pairLines,
                            TextEncoding encoding);
    // The same with the outcome's view made already (its result is in the view).
    void ShowRewriteOutcome(RewriteOutcome outcome, OutcomeView view,
                            const std::vector<std::string>& pairLines);
    // Selects the left-over tag of a row of the list in the after-editor.
    void GoToLeftoverTag(int row);

    // The rewrite runs on a worker (Form1Rewrite.cpp) while the window paints and takes input. Until it
    // ends, the commands that would change its text, its pairs or the after-editor are disabled, and so
    // are the grid and the editors; after half a second a bar at the foot of the window shows its
    // progress with a Cancel button (Escape). A close asked meanwhile cancels it and closes once it has
    // stopped.
    QToolBar* RewriteBar = nullptr;  // made at the first rewrite
    QLabel* lbRewriteState = nullptr;
    QProgressBar* RewriteProgress = nullptr;
    QPushButton* btCancelRewrite = nullptr;
    static constexpr int kRewriteBarDelayMs = 500;
    // The work a rewrite runs on its worker; a test may put a stand-in here.
    RewriteWork FRewriteWork = RewriteWithRowNotes;
    bool RewriteRunning() const { return FRewriteJob != nullptr; }
    // Asks a running rewrite to stop; the window stays as it was before it.
    void CancelRewrite();
    // Runs the rewrite of a text by pair lines on the worker and waits for it, the window responsive
    // meanwhile; nullopt when it was cancelled. Throws what the rewrite threw. With `view`, the worker
    // also makes the outcome's view (MakeOutcomeView), which takes the result out of the outcome.
    std::optional<RewriteOutcome> RunRewrite(std::string text, std::vector<std::string> pairLines,
                                             TextEncoding encoding,
                                             std::optional<OutcomeView>* view = nullptr);

    // The status bar: the before-text's encoding ("Shift_JIS", "UTF-8", with "BOM付き" when the file
    // began with one) and its line breaks; the button beside them and the encoding's right-click menu
    // reopen the file in the other encoding.
    QLabel* lbEncoding = nullptr;
    QLabel* lbLineBreaks = nullptr;
    QAction* acReopenInOtherEncoding = nullptr;
    QToolButton* tbReopenInOtherEncoding = nullptr;
    // Shows the before-text's form in the status bar and names the reopen command after the other
    // encoding; enabled while the before-text is a file's.
    void UpdateStatusBar();
    // Names the before-text's line breaks in the status bar; after every edit of it as well.
    void ShowLineBreaks();
    // The encoding of the before-text: the one its rewrite, tag listing and find work in.
    TextEncoding TextEncodingOfBefore() const;
    // The grid's pair lines (CP932) in the before-text's encoding; throws Exception naming the row and
    // the characters when a pair cannot be written in it.
    std::vector<std::string> PairLinesForText() const;
    // Reads the file of the before-text again in the other encoding; a text changed since it was opened
    // is thrown away only after a Yes.
    void ReopenInOtherEncoding();

    // Handles the files dropped on the window, in the order of the drop.
    void WMDropFiles(const std::vector<std::string>& paths);

    // Brings back the saved layout (the pair grid's width, the window's bounds); the start-up
    // sequence calls it right after creating the window. Form1Persistence.cpp holds the persistence.
    void RestoreSettings();
    // Records the window's bounds and writes the settings file, whenever the window closes and when the
    // session ends.
    void FormCloseQuery();
    // The desktop's request to save before the session ends: writes the settings as a close does, and
    // from then on the window closes without asking anything.
    void CommitSessionData();

    // Whether the pair list differs from the list last opened or saved as a pair file (from an empty
    // list when there was none since the start or the last New).
    bool PairListChanged() const;
    // Before the pair list is thrown away (close, New): a changed list asks whether to save it. Yes saves
    // it as the pair-file save does, No goes on without; true when the caller may go on, false after a
    // Cancel or a save that was cancelled or failed.
    bool AskToSavePairList();

public slots:
    void FormCreate();
    void FormDestroy();

    void tbNewFileClick();
    void tbOpenFileClick();
    void tbSaveFileClick();
    void tbSaveFileAsClick();
    void tbRewriteClick();
    void tbSearchRewriteTagsClick();
    void tbGetColorClick();
    void tbAboutClick();
    void tbOpenPairFileClick();
    void tbSavePairFileClick();

protected:
    QMenu* createPopupMenu() override { return nullptr; }
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateDesign();
    void CreateSettingsStore();
    void CreatePairFileCommands();
    void CreateEditingCommands();
    void CreateStatusBar();
    // OpenTextFile in a given encoding, or detected from the file's bytes.
    void LoadTextFile(const std::string& name, std::optional<TextEncoding> encoding);
    // Reads a file into the before-editor in the encoding, or the one its bytes tell; false with the
    // reason, the editor left empty.
    bool ReadBeforeFile(const std::string& name, std::optional<TextEncoding> encoding, std::string* reason);
    // The before-text is a new one (CP932, CR LF breaks, no file), and after New the after-text too.
    void NewBeforeForm();
    void NewTextForms();
    // The after-editor saves its text as the before-text's file is: encoding, byte order mark, breaks.
    void GiveAfterTheBeforeForm();
    void CreateRewriteBar();
    // A long pair list's row notes are found on a thread of their own (PrepareRowNotes) a moment after
    // the grid last changed, so that a rewrite by it need not find them beside the rewrite.
    void WatchPairsForNotes();
    QTimer* FNotesTimer = nullptr;
    static constexpr int kNotesDelayMs = 400;
    // Disables (false) or gives back (true) what a running rewrite must not have touched.
    void LockForRewrite(bool lock);
    void acFindClick();
    void acGoToLineClick();
    // Saves the pair list through the save dialog; false when the dialog was cancelled or the list was
    // refused with its box. Throws when the file cannot be written.
    bool SavePairList();
    void RememberPairFile(const std::string& name);
    void ForgetPairFile(const std::string& name);
    void FillRecentPairMenu();
    void RestoreRecentPairFiles();
    void StoreRecentPairFiles();
    // Gives a command its key and names the key in the command's tool tip.
    static void SetCommandKey(QAction* action, const QKeySequence& key);
    QAction* AddButton(const char* name, ToolbarPictureIndex picture, std::u16string_view hint,
                       void (TForm1::*handler)());

    QColor FLastColor = Qt::black;         // the colour chosen last, offered when the colour dialog opens
    std::unique_ptr<TZTUtility> FUtility;  // the editor set-up utility, made in FormCreate
    std::unique_ptr<TZTIniFile> FIniFile;  // the settings store, made in FormCreate
    std::vector<std::string> FRecentPairFiles;  // the latest first
    std::vector<std::string> FSavedPairs;       // the pair list as last opened or saved as a file
    bool FSessionEnding = false;                // the desktop has asked for the session's data
    std::string FBeforeFile;  // the file the before-text was read from; empty for a new or typed text
    std::unique_ptr<TRewriteJob> FRewriteJob;  // the rewrite running, if any
    std::vector<std::pair<QPointer<QObject>, bool>>
        FRewriteLocked;  // what LockForRewrite disabled, as it was
    QPointer<QWidget> FFocusBeforeRewrite;
    bool FCloseAfterRewrite = false;  // a close came while the rewrite ran
};

}  // namespace kotobane
