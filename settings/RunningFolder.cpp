/*
 * Gives the program file's folder and full path, either as CP932 text or as file-system bytes,
 * each empty while no application object exists. It also replaces a folder inside stored text,
 * either everywhere without regard to case or only at its first match.
 */
#include "settings/RunningFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include "rewrite/Rewrite.h"
#include "settings/QtText.h"
#include "textutil/CodePage.h"
#include "textutil/MbString.h"

namespace kotobane {

namespace {

// The folder's path, or empty without an application object (Qt would warn and give nothing).
QString ProgramFolder() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

}  // namespace

std::string RunningFolder() {
    // CP932 here matches the bytes that property texts hold, so the stocker can find this folder
    // inside them.
    return Cp932FromQString(ProgramFolder());
}

std::string NativeRunningFolder() {
    // QFile::encodeName gives the local 8-bit file-system encoding, the form that file calls
    // expect.
    return QFile::encodeName(ProgramFolder()).toStdString();
}

std::string NativeProgramFilePath() {
    if (!QCoreApplication::instance()) return {};
    return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}

std::string ReplaceFolderIgnoringCase(const std::string& text, const std::string& folder,
                                      const std::string& replacement) {
    // An empty folder returns the text unchanged; the stocker's running folder is empty when it
    // was read before the application object existed.
    if (folder.empty()) return text;
    return ReplaceAllIgnoringCase(text, folder, replacement);
}

std::string ReplaceFirstFolder(const std::string& text, const std::string& folder,
                               const std::string& replacement) {
    if (folder.empty()) return text;
    const std::size_t at = FindAtBoundary(text, 0, folder);
    if (at == std::string::npos) return text;
    std::string result = text;
    result.replace(at, folder.size(), replacement);
    return result;
}

}  // namespace kotobane
