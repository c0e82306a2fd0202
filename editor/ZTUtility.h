#pragma once

// The editor set-up: every editor control of the program's forms gets a wrap column that fits its
// width, opens a web or mail address on double-click (and otherwise selects the token there),
// recomputes its wrap column when resized and scrolls one row per wheel turn; every page control shows
// its first page.
//
// What a form owns: the program's forms are its parentless windows; a form owns the controls inside
// it, down to any depth, except those inside a frame (TFrame) or inside another window.

#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include "qtplatform/Editor.h"

class QWheelEvent;

namespace kotobane {

// What the wrap-column rule reads of an editor, in pixels.
struct TWrapLayout {
    int Width = 0;         // the whole control
    int TextAreaLeft = 0;  // left margin plus the bars shown on the left
    int ColumnWidth = 0;   // one single-byte column; 0 before the editor's window exists
    TScrollStyle ScrollBars = TScrollStyle::ssBoth;
    int ScrollBarWidth = 0;  // what a vertical scroll bar takes from the text area
    bool WrapMarkVisible = true;
};

// The wrap column for a layout, before the editor keeps it within its limits; none when the column
// width is not known (0). Divisions truncate toward zero.
std::optional<int> WrapColumnFor(const TWrapLayout& layout);

// The layout of an editor as the wrap-column rule reads it.
TWrapLayout WrapLayoutOf(const TEditor& editor);

// Sets an editor's wrap column by the rule; false, leaving it unchanged, while its column width is 0.
bool ApplyWrapColumn(TEditor& editor);

// The address a double-clicked token of the given kind opens, as text: a web address as it is written,
// a mail address behind "mailto:". What is not valid in an address (blanks, quotes, non-ASCII
// characters, a "%" that begins no escape) is percent-encoded, non-ASCII characters as UTF-8; a mailto
// address keeps of its query only the header fields a mail is written with (to, cc, bcc, subject, body,
// in-reply-to), so that no "attach=" can name a local file. None for other kinds and for anything that
// is not an http, https, ftp or mailto address or that holds control characters.
std::optional<QString> AddressToOpen(HtmlTokenKind kind, std::string_view token);

// Hands an address, exactly as given, to the desktop's handler for it.
using TUrlOpener = std::function<void(const QString&)>;
// Replaces the routine that opens addresses (an empty one restores the desktop's); gives back the
// routine it replaced.
TUrlOpener SetUrlOpener(TUrlOpener opener);

// Shows the first page of every page control of every form.
void ResetPageControls();

class TZTUtility {
public:
    // Sets up every editor of every form: wrap column and the three handlers.
    void SetupEditors() const { SetupEditors(this); }
    // The same with an explicit owner of the handlers; without one only the wrap columns are set.
    static void SetupEditors(const TZTUtility* utility);

    // The handlers. They read nothing of the utility, so an editor may outlive it safely.
    // Opens the web or mail address at the caret, or else selects the token there.
    static void EditorDblClick(TEditor& sender);
    // Recomputes the wrap column once the editor's column width is known.
    static void EditorResize(TEditor& sender);
    // Scrolls exactly one row: down for a negative delta, up otherwise. The event is left as it came.
    static void EditorMouseWheel(TEditor& sender, const QWheelEvent& event);
};

}  // namespace kotobane
