/*
 * Turns bytes, string lists and UTF-16 text into C-literal-like strings for test messages, and
 * class types into names. The three Escaped forms share AppendEscaped, so a character gets the
 * same escape in each. TypeName demangles on GCC and Clang and otherwise returns type_info's name.
 */
#include "tests/support/Printing.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#endif

namespace testsupport {

namespace {

// One character below 0x100 as it stands in a C string literal.
void AppendEscaped(std::string& out, unsigned code) {
    // The named escapes are tried first, so these characters never reach the hex form below.
    switch (code) {
        case '\r':
            out += "\\r";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '"':
            out += "\\\"";
            return;
        default:
            break;
    }
    // Printable ASCII, 0x20 through 0x7E, is copied as it is; everything else becomes \x with two
    // hex digits.
    if (code >= 0x20 && code < 0x7F) {
        out += static_cast<char>(code);
    } else {
        // Five bytes hold "\x", two digits and the terminating NUL.
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", code);
        out += hex;
    }
}

}  // namespace

std::string Escaped(std::string_view bytes) {
    std::string out = "\"";
    // The cast to unsigned char makes bytes of 0x80 and above come out as 80 to FF, not as
    // negative numbers.
    for (const char c : bytes) AppendEscaped(out, static_cast<unsigned char>(c));
    return out + "\"";
}

std::string Escaped(const std::vector<std::string>& lines) {
    std::string out = "{";
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? "" : ", ") + Escaped(lines[i]);
    return out + "}";
}

std::string Escaped(std::u16string_view text) {
    std::string out = "u\"";
    for (const char16_t c : text) {
        if (c < 0x80) {
            AppendEscaped(out, c);
        } else {
            char hex[7];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out + "\"";
}

std::string TypeName(const std::type_info& type) {
#if defined(__GNUC__) || defined(__clang__)
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer or null, so std::free releases it.
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // The demangled text is copied into the returned string before the buffer is freed. On any
    // failure, the mangled name is returned.
    if (status == 0 && readable) return readable.get();
#endif
    return type.name();
}

}  // namespace testsupport
