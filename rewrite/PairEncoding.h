#pragma once

// A pair list is text: applied to a text of the other encoding, its lines are converted to that
// encoding first, all of them or none.

#include <cstddef>
#include <string>
#include <vector>

#include "textutil/Exception.h"
#include "textutil/TextEncoding.h"

namespace kotobane {

// A pair line that cannot be converted: its row and, for characters the encoding cannot hold, those
// characters. The message (CP932) names both; a character CP932 cannot show appears there as U+XXXX.
class EPairEncodingError : public Exception {
public:
    EPairEncodingError(std::string message, std::size_t row, std::u16string characters)
        : Exception(std::move(message)), FRow(row), FCharacters(std::move(characters)) {}
    // The row, from 1.
    std::size_t Row() const noexcept { return FRow; }
    // The characters the encoding cannot hold, each once, in their order; empty when the line's bytes
    // are not valid in the encoding they come from.
    const std::u16string& Characters() const noexcept { return FCharacters; }

private:
    std::size_t FRow;
    std::u16string FCharacters;
};

// The pair lines ("target=replacement") converted from `from` to `to`; the same lines when the two
// are one. CP932 characters held twice (the NEC and IBM codes of one character) become their one
// Unicode character. Throws EPairEncodingError for the first line that holds a character `to` cannot
// hold, or bytes that are no character in `from`; nothing is returned then.
std::vector<std::string> ConvertPairLines(const std::vector<std::string>& lines, TextEncoding from,
                                          TextEncoding to);

}  // namespace kotobane
