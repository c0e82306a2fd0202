/*
 * Makes Japanese the default locale and installs Qt's qtbase translation for it from Qt's
 * translation folder.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kotobane {

bool LoadQtTranslations(QCoreApplication& application) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto* translator = new QTranslator(&application);
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // A translator that failed to load or install is freed at once rather than left as an
        // unused child of the application.
        delete translator;
        return false;
    }
    return true;
}

}  // namespace kotobane
