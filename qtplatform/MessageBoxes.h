#pragma once

// The program's message boxes: the error box, the Yes/No confirmation boxes, the plain box of the
// About command and the box that shows an exception which ended a command. Messages are CP932 bytes.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QMessageBox;
class QString;

namespace kotobane {

// The answer of a confirmation box; Cancel when it was closed without a button.
enum class BoxAnswer { Yes, No, Cancel };

// The application title, CP932: the caption of the plain box and of the exception box.
void SetApplicationTitle(std::string_view title);
const std::string& ApplicationTitle();

// Shows the error box ("エラー", error symbol, "OK") unless quiet; returns quiet.
bool ErrorBox(std::string_view message, bool quiet = false);

// What a confirmation lets the command that asks do.
enum class Confirmation { GoOn, Stop };

// Asks Yes or No ("確認", question symbol): Yes goes on, No or a closed box stops the command, and
// with invert the other way round. skip shows nothing and goes on, whatever invert says; noFocused
// asks with ConfirmBoxDefaultNo.
Confirmation ConfirmBox(std::string_view message, bool skip = false, bool noFocused = false,
                        bool invert = false);

// Asks Yes or No with the No button taking Enter; returns the answer.
BoxAnswer ConfirmBoxDefaultNo(std::string_view message);

// Asks Yes, No or Cancel ("確認", question symbol), Yes taking Enter; Escape, the close button and
// Cancel give Cancel.
BoxAnswer ConfirmBoxYesNoCancel(std::string_view message);

// Text that comes from outside the program (pasted, typed, input-method text, dropped) as CP932 bytes.
// When CP932 cannot hold some of its characters, a confirmation box names them before anything
// changes: Yes goes on without them, No (the default button, Escape, the close button) gives nothing,
// and the caller leaves everything as it was.
std::optional<std::string> AcceptOutsideText(const QString& text);

// Installs the box that the scrambler shows when a key alphabet is too short: the error box with the
// scrambler's message. The program's start installs it once.
void InstallScrambleErrorBox();

// Shows a box with the application title as caption, no symbol and one button "OK".
void ShowPlainBox(std::string_view message);

// Shows the exception box: the application title as caption, the error symbol, the message, "OK".
void ShowExceptionBox(std::string_view message);

// Inside a catch block of a std::exception: shows the exception being handled in the exception box
// (the program's Exception by its message, any other by what()).
void ShowCurrentException() noexcept;

// Runs a command; an exception that ends it is shown in the exception box and goes no further. What
// a command throws is the program's Exception or the standard library's (std::bad_alloc, say): both
// are std::exception.
template <class Command>
void RunGuarded(Command&& command) noexcept {
    try {
        command();
    } catch (const std::exception&) {
        ShowCurrentException();
    }
}

// Every box is handed to the hook once it is showing, inside its own modal loop, so that a test can
// look at it and answer it (click a button, press a key, close it). Returns the hook it replaced.
using MessageBoxHook = std::function<void(QMessageBox&)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace kotobane
