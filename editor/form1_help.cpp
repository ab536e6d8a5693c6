// The window's own small commands: help, About, latest version, exit.
#include <QApplication>
#include <QUrl>

#include "editor/about.h"
#include "editor/form1.h"
#include "editor/help_system.h"
#include "seams/shell.h"

namespace zolt {

void TForm1::FormKeyDown(int key)
{
    if (key == 112)  // F1
        services_.help->show_finder(QString::fromLatin1(help_file_name));
}

void TForm1::help_help_Click()
{
    services_.help->show_finder(QString::fromLatin1(help_file_name));
}

void TForm1::help_version_Click()
{
    auto* box = new TForm2(this);
    const QSize screen = services_.shell->screen_size();
    box->move((screen.width() - box->width()) / 2, (screen.height() - box->height()) / 2);
    services_.prompts->run_modal(*box);
    delete box;
}

void TForm1::Update1Click()
{
    services_.shell->open_url(QUrl(QString::fromLatin1(download_page)));
}

void TForm1::file1_exit_click()
{
    // No confirmation, no save offer; a run simply ends with the program.
    DXTimer1.SetEnabled(false);
    QApplication::exit(0);
}

}  // namespace zolt
