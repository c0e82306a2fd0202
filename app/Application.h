#pragma once

#include <string>
#include <vector>

namespace kotobane {

// The program's start: sets up the floating-point unit, the application object and the main window,
// runs the message loop and returns the exit code.

// Masks every floating-point exception and rounds to nearest (x87 control word 0x133F, SSE MXCSR).
void SetFloatingPointControl();

class TForm1;

// What the window's command line asks for: `kotobane [--version] [--help] [FILE]`.
struct WindowArguments {
    bool Version = false;  // print the version and end
    bool Help = false;     // print the usage and end
    std::string File;      // the file to open at start, in file-name bytes; empty for none
    std::string Error;     // why the line cannot be followed; empty when it can
};

// Reads the arguments after the program's name (Qt's own options already taken out).
WindowArguments ParseWindowArguments(const std::vector<std::string>& arguments);

// Opens the file named on the command line as the Open command opens a chosen file; a file that
// cannot be opened is reported in the same box.
void OpenStartFile(TForm1& form, const std::string& name);

// Runs the whole program.
int RunKotobane(int argc, char** argv);

}  // namespace kotobane
