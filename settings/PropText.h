#pragma once

// Published properties of an object (its class's Q_PROPERTYs and those of its ancestors, found by name
// without regard to ASCII letter case) read as one text and written back from such a text:
//
//   integer (int, unsigned, short, unsigned short, signed and unsigned char)  decimal; written by
//       ReadInteger, 0 for any other text
//   enumeration (a Q_ENUM) and bool  the declared identifier, "True"/"False"; written from an
//       identifier in any letter case, and a text that names none raises EPropertyConvertError
//   double, float  FormatFloat with the user's decimal separator; written by ReadFloat, 0 otherwise
//   QByteArray  the bytes; QString  its CP932 bytes (lossless both ways)
//   TStrings*  the list's text; written line for line
//   TPropGridItems*  the tagged block of every item of the grid's collection, or one item's text
//   anything else (other classes, QChar and char, flags, 64-bit integers, lists, variants ...)
//       empty, and nothing is written.
//
// Failures of the property access itself pass to the caller.

#include <string>

#include "textutil/Exception.h"

class QObject;

namespace kotobane {

// The error of an enumeration text that names no value.
class EPropertyConvertError : public Exception {
public:
    explicit EPropertyConvertError(std::string message) : Exception(std::move(message)) {}
};

// The property's text; empty when the object has no published property of that name or its kind has no
// text form. `itemName` picks one item of a TPropGridItems property; empty means the whole collection.
std::string GetPropText(const QObject* component, const std::string& propName, const std::string& itemName);

// Writes the property from its text; nothing happens when the object has no such property.
void SetPropText(QObject* component, const std::string& propName, const std::string& itemName,
                 const std::string& text);

}  // namespace kotobane
