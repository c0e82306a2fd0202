#pragma once

// Qt's own texts in the program's language: the buttons, labels and lists of Qt's dialogs (open,
// save, colour) and the edit menus of its text fields speak Japanese like the rest of the window.

class QCoreApplication;

namespace kotobane {

// Installs Qt's Japanese translations into the application and makes Japanese the default locale of
// the texts Qt builds itself (type names, dates). True when the translations were found; without
// them Qt's texts stay English and nothing else changes.
bool LoadQtTranslations(QCoreApplication& application);

}  // namespace kotobane
