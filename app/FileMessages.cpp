/*
 * Turns file names held as the system's bytes into Qt strings and full CP932 paths, and builds the
 * Exception that names such a file when a file command fails.
 */
#include "app/FileMessages.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include "settings/QtText.h"
#include "textutil/CodePage.h"

namespace kotobane {

QString DecodeName(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

// A relative name is made absolute against the current working directory, as QFileInfo resolves
// it.
std::string ShownPath(const std::string& name) {
    return Cp932FromQString(QFileInfo(DecodeName(name)).absoluteFilePath());
}

Exception FileError(const std::string& name, std::u16string_view what, const std::string& reason) {
    return Exception(Cp932FromUnicode(u"ファイル \"") + ShownPath(name) + Cp932FromUnicode(u"\" ") +
                     Cp932FromUnicode(what) + Cp932FromUnicode(u"。") + reason);
}

}  // namespace kotobane
