#pragma once

// Reversible scrambling of secret values (passwords) for stored text: "_" followed by four characters
// of a key alphabet for every byte of the plain text. It hides a value from plain sight; it is not
// encryption.

#include <functional>
#include <string>

namespace kotobane {

enum TScrambleMode : unsigned char { smAuto = 0, smEncode = 1, smDecode = 2 };

// The message shown when a key alphabet is too short.
inline constexpr char ScramblePasswordErrorText[] = "ZTPasswordError!!!";

// Shows an error message (error symbol, one OK button) and returns when the user has closed it.
using TScrambleErrorHook = std::function<void(const std::string& message)>;
// Installs the hook that shows the scrambler's error box; an empty hook makes the errors silent,
// which is how it starts out.
void SetScrambleErrorHook(TScrambleErrorHook hook);

// The key alphabet that the component property stocker gives every entry: 16 different single-byte
// characters. The one place where it is set.
const std::string& DefaultScrambleKey();

// The scrambled (smEncode; smAuto for a text without a leading "_") or the unscrambled (smDecode;
// smAuto for a text with a leading "_") text. Empty for an empty text, for another mode, and, after the
// error box, for a key alphabet shorter than 16 bytes.
std::string ScrambleValue(const std::string& text, const std::string& key, TScrambleMode mode);

// "_" followed by the key-alphabet form of the double hexadecimal form of the text.
std::string ScrambleEncode(const std::string& plain, const std::string& key);
// The plain text of a scrambled text given without its "_".
std::string ScrambleDecode(const std::string& text, const std::string& key);

// Two upper-case hexadecimal digits for every byte, high digit first.
std::string HexEncode(const std::string& text);
// The byte of every pair of hexadecimal digits (either letter case; a last single digit, or one
// followed by a NUL, stands alone); a pair that is not hexadecimal gives its first character.
std::string HexDecode(const std::string& text);

// A character of the working alphabet for every hexadecimal digit; the working alphabet starts as the
// key and turns by one place after every digit.
std::string SubstituteDigits(const std::string& hex, const std::string& key);
// The hexadecimal digit (place in the working alphabet less one) for every byte; FFFFFFFF for a byte
// that is not in the working alphabet.
std::string RestoreDigits(const std::string& text, const std::string& key);

}  // namespace kotobane
