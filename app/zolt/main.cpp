/*
 * Starts the editor. It creates the Qt application, sets its name, icon, fonts and Japanese
 * translations, and builds the main form on Qt-backed prompt, shell and help objects that main
 * owns for the whole event loop. The help system gets the form as its owner only after the form
 * exists.
 */
#include <QApplication>

#include "editor/about.h"
#include "seams/fonts.h"
#include "editor/form1.h"
#include "editor/help/help_window.h"
#include "editor/help/qt_help_system.h"
#include "seams/prompts.h"
#include "seams/shell.h"
#include "seams/translations.h"
#include "resources/bitmap_resources.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(zolt::app_title));
    QApplication::setWindowIcon(zolt::zolt_program_icon());
    zolt::apply_gothic_fonts();
    zolt::install_japanese_translations(app);

    zolt::QtPrompts prompts{QString::fromLatin1(zolt::app_title)};
    zolt::QtShell shell;
    zolt::QtHelpSystem help;
    zolt::TForm1 form({&prompts, &shell, &help});
    help.set_owner(&form);
    // The about box is parented to the form.
    zolt::TForm2 about_box(&form);  // created once, never shown
    form.show();
    return app.exec();
}
