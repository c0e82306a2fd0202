#pragma once

// Text for the window tests: literals as Qt shows them and as CP932 bytes, file names as the program
// takes them, the bytes of a file read and written.

#include <QFile>
#include <QString>
#include <QtTest/QTest>
#include <string>
#include <string_view>

#include "textutil/CodePage.h"

using namespace kotobane;

namespace testsupport {

// A UTF-16 literal as a QString, any character (also those CP932 cannot hold).
inline QString Text(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A UTF-16 literal as CP932 bytes, the program's own text.
inline std::string Ansi(std::u16string_view text) {
    return Cp932FromUnicode(text);
}

// A path as the program's file commands take it: in the file system's encoding.
inline std::string Name(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The bytes of a file, or "<unreadable>".
inline std::string Bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll().toStdString();
}

// Writes the bytes as the whole file; the test fails when it cannot.
inline void Write(const QString& path, std::string_view bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

}  // namespace testsupport
