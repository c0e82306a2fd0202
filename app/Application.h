#pragma once

// The program's start: sets up the floating-point unit, the application object and the main window,
// runs the message loop and returns the exit code.

// Masks every floating-point exception and rounds to nearest (x87 control word 0x133F, SSE MXCSR).
void SetFloatingPointControl();

// Runs the whole program.
int RunKotobane(int argc, char** argv);
