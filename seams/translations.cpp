/*
 * Forces a Japanese default locale and loads Qt's base translation catalogue from the Qt
 * installation's translations folder.
 */
#include "seams/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zolt {

bool install_japanese_translations(QCoreApplication& app)
{
    // The program speaks Japanese whatever the user's locale says.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // Parented to app, so an installed translator lives as long as the application; a failed one
    // is deleted at once.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace zolt
