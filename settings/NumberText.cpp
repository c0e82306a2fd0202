/*
 * Converts between 32-bit integers or doubles and their setting texts. ReadInteger does all
 * integer parsing, and StrToIntDef only adds a fallback. FormatFloat and ReadFloat take the
 * decimal separator from the caller and exchange it with the C library's point, so a text written
 * with "," reads back only with ",". Only space characters count as padding, and ReadInteger
 * allows them only in front.
 */
#include "settings/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kotobane {

namespace {

// The value of one hexadecimal digit in either case, or -1, which ReadInteger takes as a non-digit
// and so rejects the whole text.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::int32_t> ReadInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing left after the sign or prefix, as in "", "-" or "$", is no integer.
    if (i == text.size()) return std::nullopt;
    // Accumulate the magnitude; anything past 32 bits (hexadecimal) or 2^31 (decimal) is no integer.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? HexDigitValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checking after every digit keeps the magnitude below limit * 16 + 16, so the 64-bit
        // accumulation never wraps.
        if (magnitude > limit) return std::nullopt;
    }
    // Negation is done on the 64-bit magnitude and only the low 32 bits are kept: "-2147483648"
    // gives 0x80000000, the minimum, "$FFFFFFFF" gives -1, and since a sign applies to hexadecimal
    // too, "-$1" also gives -1.
    const auto bits = static_cast<std::uint32_t>(negative ? (0 - magnitude) : magnitude);
    return static_cast<std::int32_t>(bits);
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
    return ReadInteger(text).value_or(fallback);
}

std::string FormatFloat(double value, char decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Both zeros, -0 included, give "0", since -0 == 0.
    if (value == 0) return "0";
    // 15 significant digits, rounded by the C library: "d.ddddddddddddddde[+-]x".
    char buffer[40];
    // The sign is left out here and added to `out` later; 1234.5 prints as "1.23450000000000e+03".
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (IsDigit(*p)) digits += *p;
    // The digits skip the point, so 1234.5 gives "123450000000000", and stripping zeros leaves
    // "12345"; atoi reads "+03" after the 'e' as 3, so point is 4.
    const int exponent10 = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // `point`: the number of digits before the decimal point (value = 0.digits * 10^point).
    const int point = exponent10 + 1;
    const int count = static_cast<int>(digits.size());
    std::string out = value < 0 ? "-" : "";
    // 1e15 has exponent 15 and point 16, giving "1E15"; 0.00001 has point -4, giving "1E-5".
    // to_string writes no plus sign in the exponent.
    if (point > 15 || point < -3) {
        out += digits[0];
        if (count > 1) out.append(1, decimalSeparator).append(digits, 1);
        out += 'E';
        out += std::to_string(exponent10);
    } else if (point <= 0) {
        // Point 0 down to -3: 0.00012 has exponent -4 and point -3, giving "0", the separator,
        // "000" and "12".
        out.append("0")
            .append(1, decimalSeparator)
            .append(static_cast<std::size_t>(-point), '0')
            .append(digits);
    } else if (point >= count) {
        // Whole numbers: 1e14 keeps the digits "1" with point 15, so fourteen zeros follow.
        out.append(digits).append(static_cast<std::size_t>(point - count), '0');
    } else {
        // The separator falls inside the digits: "12345" with point 4 gives "1234", the separator,
        // then "5".
        out.append(digits, 0, static_cast<std::size_t>(point))
            .append(1, decimalSeparator)
            .append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

std::optional<double> ReadFloat(std::string_view text, char decimalSeparator) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    // Check the form first, rewriting the separator as the C library's point.
    std::string plain;
    std::size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    std::size_t mantissaDigits = 0;
    for (; i < end && IsDigit(text[i]); ++i, ++mantissaDigits) plain += text[i];
    // Only the given separator starts a fraction, so "1.5" fails when the separator is ","; ".5"
    // and "5." both pass because one digit on either side is enough.
    if (i < end && text[i] == decimalSeparator) {
        plain += '.';
        for (++i; i < end && IsDigit(text[i]); ++i, ++mantissaDigits) plain += text[i];
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < end && (text[i] == 'E' || text[i] == 'e')) {
        plain += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        std::size_t exponentDigits = 0;
        for (; i < end && IsDigit(text[i]); ++i, ++exponentDigits) plain += text[i];
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != end) return std::nullopt;
    const char* first = plain.data();
    if (*first == '+') ++first;  // from_chars takes no plus sign
    double result = 0;
    const auto [ptr, ec] = std::from_chars(first, plain.data() + plain.size(), result);
    // from_chars reports a value outside the range of double as an error, which gives none here;
    // the pointer test requires all of `plain` to be consumed.
    if (ec != std::errc() || ptr != plain.data() + plain.size()) return std::nullopt;
    return result;
}

}  // namespace kotobane
