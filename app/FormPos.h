#pragma once

// A window's position entry in the settings store: its normal rectangle, relative to the top-left
// corner of the primary screen's work area, written and read back.

#include "settings/ZTIniFile.h"

class QWidget;

namespace kotobane {

// The window's normal (not maximised, not minimised) rectangle, also while it is maximised or
// minimised, relative to the primary screen's work area.
TFormBounds GetNormalBounds(const QWidget* form);

// Writes the window's normal rectangle under its object name followed by ".Pos".
void WriteFormPos(TZTIniFile& store, const QWidget* form);

// Puts the window where its entry says; numbers missing from the entry keep the window's current
// ones, and with `keepSize` its size stays. A window whose screen is gone comes back on the primary
// screen.
void ReadFormPos(TZTIniFile& store, QWidget* form, bool keepSize);

}  // namespace kotobane
