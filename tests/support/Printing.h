#pragma once

// Readable names for test rows: byte strings (CP932, line breaks, bytes that are no character) in
// quotes with C escapes, and the names of thrown classes.

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace testsupport {

// "a\r\n\x82\xA0": printable ASCII as it is, every other byte escaped, in double quotes.
std::string Escaped(std::string_view bytes);

// {"a", "b\r"}: each escaped as above.
std::string Escaped(const std::vector<std::string>& lines);

// A UTF-16 text escaped the same way, the characters past ASCII as \uXXXX (u"…").
std::string Escaped(std::u16string_view text);

// The readable name of a class, for messages.
std::string TypeName(const std::type_info& type);

}  // namespace testsupport
