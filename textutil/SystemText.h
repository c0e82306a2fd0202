#pragma once

// Text that the C library gives or takes in the encoding of the current locale (its LC_CTYPE): the
// system's reasons for failures (strerror) and what a terminal shows. The program's own texts are
// CP932; these routines convert between the two.

#include <string>
#include <string_view>

namespace kotobane {

// The name of the current locale's encoding as the C library gives it ("UTF-8", "EUC-JP", and
// "ANSI_X3.4-1968" in the C locale).
std::string LocaleEncoding();

// A text of the locale's encoding as CP932, for a message box: a system reason under a Japanese
// locale reads as the same Japanese text. Characters CP932 cannot hold, and bytes that are no
// character of the locale's encoding, become "?". In the C locale and in a Shift-JIS locale the
// bytes stay as they are.
std::string Cp932FromLocaleText(std::string_view text);

// CP932 text in the locale's encoding, for a terminal. Characters the encoding cannot hold, and bytes
// that are no CP932 character, become "?". In the C locale (which knows no encoding beyond ASCII)
// and in a Shift-JIS locale the bytes stay as they are.
std::string LocaleTextFromCp932(std::string_view cp932);

}  // namespace kotobane
