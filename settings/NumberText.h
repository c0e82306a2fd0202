#pragma once

// The number texts of stored properties and positions: 32-bit integers in decimal or hexadecimal and
// floating-point numbers in the general format of at most 15 significant digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kotobane {

// The integer a text stands for: optional leading spaces, an optional sign, then decimal digits, or
// hexadecimal digits (either case) after "$" or "0x"; nothing may follow. Decimal values must fit a
// signed 32-bit integer; hexadecimal ones up to FFFFFFFF are taken as its 32 bits. None otherwise.
std::optional<std::int32_t> ReadInteger(std::string_view text);

// ReadInteger, or `fallback` when the text is not an integer.
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);

// The general format with at most 15 significant digits: fixed notation when the decimal point falls
// within the first 15 digits and the value is at least 0.0001, else "d.dddE[-]x"; trailing zeros
// dropped; "NAN", "INF" and "-INF" for the values that are no numbers.
std::string FormatFloat(double value, char decimalSeparator);

// The number a text stands for: optional spaces, an optional sign, digits with at most one decimal
// separator, an optional exponent ("E" or "e", an optional sign, digits), optional spaces. None
// otherwise, and for a value out of range.
std::optional<double> ReadFloat(std::string_view text, char decimalSeparator);

}  // namespace kotobane
