#pragma once

// The open and save dialogs: they hold the chosen file name, the filter and its selected entry and the
// default extension between showings, and apply the program's own rules to the name the user chose
// (default extension, the file must exist, the question before overwriting). File names are the
// system's file-name bytes (QFile::encodeName).

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace kotobane {

// Options of a file dialog.
enum TOpenOption : unsigned {
    ofHideReadOnly = 1u << 0,     // no read-only check box (the dialogs never show one)
    ofFileMustExist = 1u << 1,    // a name of a file that does not exist is refused, the dialog stays
    ofOverwritePrompt = 1u << 2,  // an existing file is overwritten only after a Yes
    ofEnableSizing = 1u << 3,     // the dialog can be resized
    ofExtFromFilter = 1u << 4,    // the default extension is that of the selected entry's "*.ext"
};

// What the user did in a showing of the dialog: the name typed or picked (a name without a folder is
// taken in the folder the dialog shows) and the filter entry selected then (1-based), or nothing
// when the dialog was cancelled.
struct TFileDialogAnswer {
    QString FileName;
    int FilterIndex = 0;  // 0 keeps the entry the dialog showed
};

class TFileDialog : public QObject {
    Q_OBJECT
public:
    enum class Kind { Open, Save };

    TFileDialog(Kind kind, QWidget* owner);

    Kind DialogKind() const { return FKind; }
    // The chosen file, empty when none; the dialog starts at it.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string name) { FFileName = std::move(name); }
    // Entries "description|pattern|description|pattern|...".
    const QString& Filter() const { return FFilter; }
    void SetFilter(const QString& filter) { FFilter = filter; }
    // The selected filter entry, from 1; it stays selected until the user picks another.
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int index) { FFilterIndex = index; }
    // Added (after a ".") to a name typed without an extension; empty adds nothing. The open dialog
    // takes a file that exists under the name as typed without adding it.
    const QString& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString& ext) { FDefaultExt = ext; }
    unsigned Options() const { return FOptions; }
    void SetOptions(unsigned options) { FOptions = options; }

    // The name filters as the file dialog shows them, one per entry.
    QStringList NameFilters() const;
    // The patterns of an entry (from 1), as the filter spells them; empty for no such entry.
    QStringList Patterns(int index) const;

    // The extension added to a name typed without one: with ofExtFromFilter the selected entry's
    // ("*.csv" gives "csv"; DefaultExt when the entry has no such pattern), otherwise DefaultExt.
    QString DefaultExtFor(int filterIndex) const;

    // Shows the dialog until the user chooses a name that passes the rules, or cancels. True with
    // FileName and FilterIndex set to the choice; false when cancelled, changing nothing.
    bool Execute();

    // A test answers the dialogs through a hook: each showing calls it, with the dialog as it shows,
    // instead of a real dialog; nothing means Cancel. Returns the hook it replaced.
    using Hook = std::function<std::optional<TFileDialogAnswer>(const TFileDialog&)>;
    static Hook SetHook(Hook hook);

private:
    std::optional<TFileDialogAnswer> Show();
    // The rules for a chosen name; false when the dialog must show again.
    bool Acceptable(const std::string& name) const;

    Kind FKind;
    QWidget* FOwner;
    std::string FFileName;
    QString FFilter;
    int FFilterIndex = 1;
    QString FDefaultExt;
    unsigned FOptions = ofHideReadOnly | ofEnableSizing;
};

class TOpenDialog : public TFileDialog {
    Q_OBJECT
public:
    explicit TOpenDialog(QWidget* owner) : TFileDialog(Kind::Open, owner) {}
};

class TSaveDialog : public TFileDialog {
    Q_OBJECT
public:
    explicit TSaveDialog(QWidget* owner) : TFileDialog(Kind::Save, owner) {}
};

}  // namespace kotobane
