#pragma once
// What the window's file commands (texts and pair lists) say about a file.

#include <QString>
#include <string>
#include <string_view>

#include "textutil/Exception.h"

namespace kotobane {

// A file name as the program holds it (the system's bytes) as Qt takes it.
QString DecodeName(const std::string& name);

// A file name as the message boxes show it: its characters, its full path, in CP932.
std::string ShownPath(const std::string& name);

// "ファイル "<path>" <what>。<reason>", as the box that ends a failed command shows it; `reason` is
// CP932 text (a system reason converted with Cp932FromLocaleText, or our own).
Exception FileError(const std::string& name, std::u16string_view what, const std::string& reason);

}  // namespace kotobane
